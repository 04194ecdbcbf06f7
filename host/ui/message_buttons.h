#pragma once
// The buttons of a message box or dialog as the page shows them: their captions in the user's
// language and the answer each one gives.
#include <cstdint>

#include <nlohmann/json.hpp>

namespace host::ui {

// [{"caption", "result"}, ...] of a message box with these MB_ flags; the first is the default.
nlohmann::json MessageBoxButtons(int32_t flags);
// The same for a message dialog's buttons (bit n: button n, mbYes = 0 ... mbClose = 11).
nlohmann::json MessageDlgButtons(uint32_t buttons);

// The answer when no one can press a button (the program is closing): Cancel where the box
// has it, else its default (first) button.
int32_t AnswerWithoutUser(const nlohmann::json& buttons);

}  // namespace host::ui
