/*
 * Keeps each page's strokes under a number its key maps to, and its undo steps under that same
 * number. Drawing, replacing, clearing or adding strokes alters the list, records the change as
 * one step and raises revision, which tells that ink changed. Serials and page numbers both start
 * at 1, so 0 can mean no stroke or no page. An eraser drag spans several EraseAt calls and becomes
 * a step in FinishErase; undo, redo and the other operations that depend on the order of steps
 * close it first.
 */
#include "tool/ink/InkDocument.h"

#include <algorithm>
#include <utility>

namespace tpt {

// Only a is tested for emptiness, and only when both extents are zero or less: a flat box 10 wide
// and 0 high still counts. When gathering an area, pass the running result as a.
InkRect Union(const InkRect& a, const InkRect& b) noexcept {
    if (a.w <= 0 && a.h <= 0)
        return b;
    const float right = std::max(a.x + a.w, b.x + b.w);
    const float bottom = std::max(a.y + a.h, b.y + b.h);
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    return {left, top, right - left, bottom - top};
}

int InkDocument::NumberOf(PageKey page) const noexcept {
    auto it = numbers.find(page);
    return it == numbers.end() ? 0 : it->second;
}

int InkDocument::OpenPage(PageKey page) {
    auto it = numbers.find(page);
    if (it != numbers.end())
        return it->second;
    const int number = nextNumber++;
    numbers.emplace(page, number);
    // Makes the empty list at once, so that List finds one for a key that has just been given its
    // number.
    pages[number];
    return number;
}

StrokeList* InkDocument::List(PageKey page) {
    const int number = NumberOf(page);
    auto it = number ? pages.find(number) : pages.end();
    return it == pages.end() ? nullptr : &it->second;
}

const StrokeList* InkDocument::Strokes(PageKey page) const {
    return const_cast<InkDocument*>(this)->List(page);
}

std::vector<PageKey> InkDocument::InkedPages() const {
    std::vector<PageKey> inked;
    for (const auto& [key, number] : numbers) {
        auto it = pages.find(number);
        if (it != pages.end() && !it->second.empty())
            inked.push_back(key);
    }
    return inked;
}

uint64_t InkDocument::BeginStroke(PageKey page, Stroke stroke) {
    const int number = OpenPage(page);
    StrokeList& list = pages[number];
    const uint64_t serial = nextSerial++;
    list.push_back({serial, std::move(stroke)});
    // Recorded after the push, because AppendStep reads the place and serial of the list's last
    // stroke: a third stroke gives place 2.
    history.Record(number, AppendStep(list));
    ++revision;
    return serial;
}

Stroke* InkDocument::DrawnStroke(PageKey page, uint64_t serial) {
    StrokeList* list = List(page);
    if (!list || serial == 0)
        return nullptr;
    // Strokes being drawn are the newest, at the end of the list.
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (it->serial == serial)
            return &it->stroke;
    }
    return nullptr;
}

bool InkDocument::Withdraw(PageKey page, uint64_t serial) {
    StrokeList* list = List(page);
    if (!list)
        return false;
    // An eraser drag in progress knows the list as it was; it becomes its step first.
    if (eraseStep.Open() && erasePage == page)
        FinishErase();
    if (!history.Withdraw(NumberOf(page), *list, serial))
        return false;
    ++revision;
    return true;
}

uint64_t InkDocument::ReplaceStroke(PageKey page, uint64_t serial, Stroke stroke) {
    StrokeList* list = List(page);
    if (!list || serial == 0)
        return 0;
    auto it = std::find_if(list->begin(), list->end(),
                           [serial](const PageStroke& e) { return e.serial == serial; });
    if (it == list->end())
        return 0;
    if (eraseStep.Open() && erasePage == page)
        FinishErase();
    // One stroke gives way to one, so the place is the same before and after the step. The old
    // stroke is moved into the step before its slot is overwritten; the added entry holds no
    // stroke, since that one is on the page.
    const size_t index = static_cast<size_t>(it - list->begin());
    const uint64_t replacement = nextSerial++;
    InkStep step;
    step.removed.push_back({index, serial, std::move(it->stroke)});
    step.added.push_back({index, replacement, std::nullopt});
    *it = PageStroke{replacement, std::move(stroke)};
    history.Record(NumberOf(page), std::move(step));
    ++revision;
    return replacement;
}

// Finds the first stroke the eraser cuts, then rebuilds the list from there with fragments in the
// place of each cut stroke. With serials 1, 2, 3 and nextSerial 4, cutting 2 into two leaves 1, 4,
// 5, 3. A cut without fragments removes the stroke altogether. A miss returns before the step is
// begun, so it changes neither the list nor revision.
std::optional<InkRect> InkDocument::EraseAt(PageKey page, float cx, float cy, float ax, float ay) {
    StrokeList* list = List(page);
    if (!list || list->empty())
        return std::nullopt;
    if (eraseStep.Open() && erasePage != page)
        FinishErase();
    // Strokes the eraser does not touch stay where they are, neither copied nor rebuilt.
    const size_t before = list->size();
    size_t first = 0;
    std::optional<std::vector<Stroke>> cut;
    while (first < before && !(cut = CutStroke((*list)[first].stroke, cx, cy, ax, ay)))
        ++first;
    if (!cut)
        return std::nullopt;
    // Must come before the moves below, which empty the strokes of the old list.
    eraseStep.Begin(*list);
    erasePage = page;

    InkRect area = (*list)[first].stroke.Bounds();
    StrokeList replacement;
    replacement.reserve(before + 4);
    for (size_t i = 0; i < first; ++i)
        replacement.push_back(std::move((*list)[i]));
    for (size_t i = first; i < before; ++i) {
        PageStroke& entry = (*list)[i];
        if (i > first)
            cut = CutStroke(entry.stroke, cx, cy, ax, ay);
        if (!cut) {
            replacement.push_back(std::move(entry));
            continue;
        }
        // A cut removes the whole segment up to the next kept point, and a fragment's
        // new tapers may reach past the old outline: both old and new bounds count.
        area = Union(area, entry.stroke.Bounds());
        for (Stroke& fragment : *cut) {
            area = Union(area, fragment.Bounds());
            eraseStep.Created(nextSerial);
            replacement.push_back({nextSerial++, std::move(fragment)});
        }
        // Comes last for the entry, because its bounds are read above and the move hands its
        // stroke to the step.
        eraseStep.Removed(std::move(entry));
    }
    *list = std::move(replacement);
    ++revision;
    return area;
}

void InkDocument::FinishErase() {
    if (!eraseStep.Open())
        return;
    const int number = NumberOf(erasePage);
    auto it = number ? pages.find(number) : pages.end();
    if (it == pages.end()) {
        eraseStep.Abandon();
        return;
    }
    // The list already shows the erasing and EraseAt raised revision for each cut, so only the
    // step is recorded here.
    history.Record(number, eraseStep.Finish(it->second));
}

bool InkDocument::ClearPage(PageKey page) {
    if (eraseStep.Open() && erasePage == page)
        FinishErase();
    StrokeList* list = List(page);
    if (!list || list->empty())
        return false;
    // ClearStep moves the strokes into the step and empties the list. The page keeps its number,
    // through which an undo finds them again.
    history.Record(NumberOf(page), ClearStep(*list));
    ++revision;
    return true;
}

void InkDocument::ClearAll() {
    // The counters are not reset: a serial held from before the clearing matches no later stroke,
    // so DrawnStroke gives null for it.
    eraseStep.Abandon();
    numbers.clear();
    pages.clear();
    history.Clear();
    ++revision;
}

bool InkDocument::AddStrokes(PageKey page, std::vector<Stroke> strokes) {
    if (strokes.empty())
        return false;
    if (eraseStep.Open() && erasePage == page)
        FinishErase();
    const int number = OpenPage(page);
    StrokeList& list = pages[number];
    // Under what the page holds: ink drawn since the show began stays on top.
    InkStep step;
    StrokeList under;
    under.reserve(strokes.size());
    for (Stroke& stroke : strokes) {
        const uint64_t serial = nextSerial++;
        // under.size() is read before the push, so it is the stroke's place in the final list. Two
        // strokes put under three get places 0 and 1, and the three move to 2, 3 and 4.
        step.added.push_back({under.size(), serial, std::nullopt});
        under.push_back({serial, std::move(stroke)});
    }
    list.insert(list.begin(), std::make_move_iterator(under.begin()),
                std::make_move_iterator(under.end()));
    history.Record(number, std::move(step));
    ++revision;
    return true;
}

bool InkDocument::Undo(PageKey page) {
    // Closing the drag first makes its cuts the newest step, so an undo on that page takes back
    // the drag and not the step before it.
    FinishErase();
    StrokeList* list = List(page);
    if (!list || !history.Undo(NumberOf(page), *list))
        return false;
    ++revision;
    return true;
}

bool InkDocument::Redo(PageKey page) {
    FinishErase();
    StrokeList* list = List(page);
    if (!list || !history.Redo(NumberOf(page), *list))
        return false;
    ++revision;
    return true;
}

bool InkDocument::Revert(PageKey page) {
    FinishErase();
    StrokeList* list = List(page);
    if (!list || !history.Revert(NumberOf(page), *list))
        return false;
    ++revision;
    return true;
}

bool InkDocument::CanUndo(PageKey page) const noexcept {
    const int number = NumberOf(page);
    return number && history.CanUndo(number);
}

bool InkDocument::CanRedo(PageKey page) const noexcept {
    const int number = NumberOf(page);
    return number && history.CanRedo(number);
}

uint64_t InkDocument::NewestMark(PageKey page) const noexcept {
    const int number = NumberOf(page);
    return number ? history.NewestMark(number) : 0;
}

bool InkDocument::Rebind(PageKey from, PageKey to) {
    const int number = NumberOf(from);
    if (!number || from == to)
        return false;
    if (eraseStep.Open() && (erasePage == from || erasePage == to))
        FinishErase();
    StrokeList* target = List(to);
    // An empty list is not enough: a cleared page still has steps that can bring its ink back, and
    // replacing it would lose them.
    if (!target ||
        (target->empty() && !history.CanUndo(NumberOf(to)) && !history.CanRedo(NumberOf(to)))) {
        // The page and its history move under the new key.
        if (target) {
            history.Forget(NumberOf(to));
            pages.erase(NumberOf(to));
        }
        numbers.erase(from);
        // Lists and steps are keyed by number, so only the key changes. If from has number 3 and
        // to had 5, what 5 held is dropped and to now leads to 3.
        numbers[to] = number;
        ++revision;
        return true;
    }
    StrokeList moved = std::move(pages[number]);
    pages.erase(number);
    // These steps hold places in from's own list, which mean nothing in the joined one. The
    // strokes keep their serials and are appended: three joining two get places 2, 3 and 4, and
    // one undo takes them off together.
    history.Forget(number);
    numbers.erase(from);
    if (!moved.empty()) {
        InkStep step;
        for (PageStroke& entry : moved) {
            step.added.push_back({target->size(), entry.serial, std::nullopt});
            target->push_back(std::move(entry));
        }
        history.Record(NumberOf(to), std::move(step));
    }
    ++revision;
    return true;
}

// Takes points through canvas pixels into the new units. The width follows the ratio of scales: 4
// units at scale 1 become 2 at scale 2, still 4 pixels. The negated tests also turn away a NaN
// scale.
void InkDocument::CarryPage(int number, const SlideMapping& from, const SlideMapping& to) {
    if (!(from.scale > 0) || !(to.scale > 0))
        return;
    auto carry = [&](Stroke& stroke) {
        std::vector<InkPoint> points = stroke.Points();
        for (InkPoint& p : points) {
            const InkPoint pixel = from.ToCanvas(p);
            p = to.ToSlide(pixel.x, pixel.y);
        }
        // Assigned in place: the stroke keeps its serial and the address a
        // drawing pointer knows it by.
        stroke =
            Stroke(std::move(points), stroke.Color(), stroke.Width() * from.scale / to.scale,
                   stroke.TaperStart(), stroke.TaperEnd(), stroke.Profile(), stroke.Pressures());
    };
    if (auto it = pages.find(number); it != pages.end()) {
        for (PageStroke& entry : it->second)
            carry(entry.stroke);
    }
    // Strokes held by steps are carried too, or an undo would put back ink in the old units.
    history.ForEachHeldStroke(number, carry);
    ++revision;
}

}  // namespace tpt
