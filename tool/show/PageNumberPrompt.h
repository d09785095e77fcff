#pragma once
// The small modal prompt in which the presenter corrects the page number.

namespace tpt {

// Runs its own message loop until 确定, 取消 or close. True when confirmed:
// buffer then holds the field's text (at most capacity - 1 characters,
// terminated). False otherwise, buffer unchanged. A WM_QUIT received while
// open ends the prompt and is posted again. One prompt at a time: a call
// while one is open brings that one to the front and returns false at once.
bool PromptPageNumber(const wchar_t* prompt, wchar_t* buffer, int capacity);

// Whether a prompt is open now.
bool PageNumberPromptOpen() noexcept;
// Closes the open prompt, if any, as not confirmed (the show it was opened
// for is over).
void ClosePageNumberPrompt() noexcept;

}  // namespace tpt
