#pragma once
// The small modal prompt in which the presenter corrects the page number.

namespace tpt {

// Runs its own message loop until 确定, 取消 or close. True when confirmed:
// buffer then holds the field's text (at most capacity - 1 characters,
// terminated). False otherwise, buffer unchanged. A WM_QUIT received while
// open ends the prompt and is posted again.
bool PromptPageNumber(const wchar_t* prompt, wchar_t* buffer, int capacity);

}  // namespace tpt
