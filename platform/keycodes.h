// The PC key codes the program reads: the control codes of the keys that type no character,
// and the scan codes that follow a 0 for the extended keys; named once for the program, every
// backend's key map, the script language and the fuzzers.
#pragma once

#include <cstdint>

constexpr std::uint8_t kExtended = 0;  // an extended key: its scan code follows
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;

namespace pcscan {

// The cursor block, and the keypad's cursor keys while Num Lock is off.
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPageDown = 81;
constexpr std::uint8_t kInsert = 82;
constexpr std::uint8_t kDelete = 83;

constexpr std::uint8_t kShiftTab = 15;

// F1..F10 count up from these, alone and with Shift, Ctrl or Alt; F11 and F12 from theirs.
constexpr std::uint8_t kF1 = 59, kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
constexpr std::uint8_t kF11 = 133, kShiftF11 = 135, kCtrlF11 = 137, kAltF11 = 139;

// Alt with the top row: 1..9, 0 count up from kAlt1; then minus and equals.
constexpr std::uint8_t kAlt1 = 120, kAltMinus = 130, kAltEquals = 131;

// Alt with a letter gives the letter key's own scan code, A..Z.
constexpr std::uint8_t kLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The scan code of function key n (1..12) with the given modifiers; Alt wins over Ctrl over Shift.
constexpr std::uint8_t FunctionKey(int n, bool shift, bool ctrl, bool alt) {
  if (n <= 10) return static_cast<std::uint8_t>((alt ? kAltF1 : ctrl ? kCtrlF1 : shift ? kShiftF1 : kF1) + n - 1);
  return static_cast<std::uint8_t>((alt ? kAltF11 : ctrl ? kCtrlF11 : shift ? kShiftF11 : kF11) + n - 11);
}

}  // namespace pcscan
