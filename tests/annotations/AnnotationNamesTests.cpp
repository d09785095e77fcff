// The names of the kept annotated slides: folder, presentation title, page file.

#include <gtest/gtest.h>

#include <string>

#include "tool/annotations/AnnotationNames.h"

namespace tpt {
namespace {

struct TitleCase {
    const wchar_t* name;
    const wchar_t* title;
};

TEST(AnnotationNames, PresentationTitle) {
    const TitleCase cases[] = {
        {L"Quarterly.pptx", L"Quarterly"},
        {L"Quarterly.PPTX", L"Quarterly"},
        {L"old.ppt", L"old"},
        {L"kiosk.ppsx", L"kiosk"},
        {L"汇报.dps", L"汇报"},
        {L"Report v1.2", L"Report v1.2"},  // not a presentation extension
        {L"a.b.pptx", L"a.b"},             // only the last extension goes
        {L"演示文稿1", L"演示文稿1"},      // never saved: no extension
        {L"", L"放映"},
        {L".pptx", L"放映"},
        {L"   ", L"放映"},
        {L"...", L"放映"},
        {L"a<b>c:d\"e/f\\g|h?i*j.pptx", L"a_b_c_d_e_f_g_h_i_j"},
        {L"tab\there\x01.pptx", L"tab_here_"},
        {L"trailing. .pptx", L"trailing"},
        {L"  lead.pptx", L"lead"},
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(PresentationTitle(c.name), c.title) << "name: " << testing::PrintToString(c.name);
}

TEST(AnnotationNames, SanitizeCutsLongNamesWholeCharacters) {
    EXPECT_EQ(SanitizeFileNamePart(std::wstring(300, L'x')).size(), 100u);
    EXPECT_EQ(SanitizeFileNamePart(L"abcdef", 3), L"abc");
    // A character outside the basic plane is two units: it is kept whole or not at all.
    const std::wstring emoji = L"ab\xD83D\xDE00";
    EXPECT_EQ(SanitizeFileNamePart(emoji, 3), L"ab");
    EXPECT_EQ(SanitizeFileNamePart(emoji, 4), emoji);
    // Cutting may leave a blank at the end: it goes too.
    EXPECT_EQ(SanitizeFileNamePart(L"ab cd", 3), L"ab");
}

TEST(AnnotationNames, ShowFolderName) {
    EXPECT_EQ(ShowFolderName({2026, 3, 7, 9, 5}, L"Quarterly.pptx"), L"2026-03-07 09.05 Quarterly");
    EXPECT_EQ(ShowFolderName({2026, 12, 21, 23, 59}, L""), L"2026-12-21 23.59 放映");
    EXPECT_EQ(ShowFolderName({2027, 1, 1, 0, 0}, L"x?.ppt"), L"2027-01-01 00.00 x_");
}

TEST(AnnotationNames, PageFileName) {
    EXPECT_EQ(PageFileName(1), L"第 1 页.png");
    EXPECT_EQ(PageFileName(12), L"第 12 页.png");
    EXPECT_EQ(PageFileName(105), L"第 105 页.png");
}

TEST(AnnotationNames, BoardFileName) {
    EXPECT_EQ(BoardFileName(1), L"白板 1.png");
    EXPECT_EQ(BoardFileName(23), L"白板 23.png");
}

}  // namespace
}  // namespace tpt
