#pragma once
// The thread that writes and reads the kept-ink files, so that the
// user-interface thread never waits for the disk: it hands over a document
// (Save) or asks for one (Load) and goes on. Jobs run in the order they were
// given; a Save of a file whose previous Save is still waiting (with nothing
// queued for that file after it) replaces that one. After each save the
// folder is kept within its limits (KeptFilesToDelete).
//
//     store.onSaveFailed = [window](DWORD, const std::wstring&) { PostMessageW(window, ...); };
//     store.Start();
//     store.Load(name, [window](KeptInkLoaded found) { /* post it to the window */ });
//     store.Save(name, std::move(ink));
//     store.Stop(2000);

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tool/inkstore/KeptInk.h"
#include "tool/inkstore/KeptInkFiles.h"

namespace tpt {

// What a Load found. Unreadable (the file is there but could not be opened or
// read, or the folder could not be had) is not Missing: whoever saves over such
// a file loses what it holds.
struct KeptInkLoaded {
    KeptInkLoad outcome = KeptInkLoad::Missing;
    DWORD error = 0;             // why, when Unreadable
    std::optional<KeptInk> ink;  // when Loaded
};

// The first save that failed since the last TakeFailure: its error and file name.
struct KeptInkFailure {
    DWORD error = 0;
    std::wstring fileName;
};

class KeptInkStore {
  public:
    // folder: where the files are; empty for KeptInkFolder(), looked up (and
    // made) on the store's thread when the first job needs it.
    explicit KeptInkStore(std::wstring folder = {});
    ~KeptInkStore();
    KeptInkStore(const KeptInkStore&) = delete;
    KeptInkStore& operator=(const KeptInkStore&) = delete;

    // Set before Start. Runs on the store's thread after a save that failed;
    // the failure also waits in TakeFailure.
    std::function<void(DWORD error, const std::wstring& fileName)> onSaveFailed;
    // Set before Start: what the folder keeps.
    KeptInkLimits limits;

    void Start();
    // Finishes what is queued and ends the thread. A thread still busy after
    // the timeout (a disk that does not answer) is left to end by itself:
    // false then; what it uses is shared with it and stays until it is done.
    // A later call waits no more; it says whether the thread has ended.
    // Nothing is queued after Stop.
    bool Stop(DWORD timeoutMs = 10000);

    // Writes the document as fileName (a name in the folder, KeptInkFileName).
    void Save(std::wstring fileName, KeptInk ink);
    // Reads fileName and calls done with what it found (LoadKeptInk): the
    // document, none, or a file that could not be read. done runs on the
    // store's thread: post what it gets to the thread that wants it. A Load
    // given after Stop is dropped without a call.
    void Load(std::wstring fileName, std::function<void(KeptInkLoaded)> done);

    KeptInkFailure TakeFailure();
    // True once every job given so far is done (tests wait for the thread with it).
    bool Idle() const;
    // Jobs waiting, the one running not counted.
    size_t Queued() const;

  private:
    struct State;
    std::shared_ptr<State> state;
};

}  // namespace tpt
