// The services the program calls: graphics, keyboard, mouse, speaker, heap, text screen, exit.
//
// The layer owns one 640x480 screen of palette indices 0..15 and the palette that shows it;
// palette entry 0 is the background, so SetBkColor recolours every background pixel at once.
// All drawing is done here, once, over that screen; a backend (platform/backend.h) only shows
// it, feeds the key queue and the mouse state, and makes the tone.
//
// Blocking and results:
// - Graphics calls never block and report failures only through GraphResult (reading resets it).
//   Everything drawn is clipped to the screen.
// - ReadKey blocks until a key code is queued (or a noted Ctrl-Break acts: "^C", exit code 255).
//   KeyPressed never blocks; it also reports a noted Ctrl-Break, so the next ReadKey acts on it.
// - MouseButtons / MouseX / MouseY each make one driver query and never block.
// - Delay blocks for the given milliseconds (the scripted backend only records it).
// - Halt does not return: it ends the program by throwing ProgramExit to the runner.
// Texts handed to OutTextXY and WriteText are code page 866 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keycodes.h"

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

// Graphics results.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grError = -11;

void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view driverPath);
int GraphResult();
std::string GraphErrorMsg(int code);
void CloseGraph();

void SetBkColor(int color);
void ClearViewPort();
void SetColor(int color);
void MoveTo(int x, int y);
void LineTo(int x, int y);
void Line(int x1, int y1, int x2, int y2);
void OutTextXY(int x, int y, std::string_view text);
void SetFillStyle(int pattern, int color);
void Bar(int x1, int y1, int x2, int y2);
unsigned ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, void* image);
void PutImage(int x, int y, const void* image, int mode);
void PutPixel(int x, int y, int color);
int GetPixel(int x, int y);

// Keyboard. Key codes are bytes: code page 866 characters, a few control codes, and for an
// extended key 0 followed by its scan code (platform/keycodes.h names them).
std::uint8_t ReadKey();
bool KeyPressed();

// Mouse driver: function 0 (reset, cursor hidden), 1 (show), 2 (hide), and 3, of which each
// call below is one query: the button bits (bit 0 left, 1 right, 2 middle), the column, the row.
void MouseReset();
void MouseShow();
void MouseHide();
std::uint16_t MouseButtons();
std::uint16_t MouseX();
std::uint16_t MouseY();

// Speaker and timing.
void Sound(unsigned hertz);
void NoSound();
void Delay(unsigned milliseconds);

// Heap: free memory as a signed 32-bit count, one block reserved and released.
std::int32_t MemAvail();
void* GetMem(std::uint16_t size);
void FreeMem(void* block, std::uint16_t size);

// Text screen (the terminal).
void WriteText(std::string_view text);
void WriteLn();

// Ends the program with the exit code; the runner that started it catches this.
struct ProgramExit {
  int code;
};
[[noreturn]] void Halt(int code);

// Thrown by a backend when the user asks the program to end from outside it (the window is
// closed); the program's entry turns it into its orderly exit.
struct QuitRequest {};

// Read access to the screen, for backends, image output and tests.
struct Screen {
  const std::uint8_t* pixels;  // ScreenWidth * ScreenHeight palette indices, row by row
  int background;              // the colour palette entry 0 shows
  bool graphicsOn;
  bool everStarted;
};
Screen CurrentScreen();
// The RGB value (0xRRGGBB) of each of the 16 standard colours.
std::uint32_t StandardColor(int color);
// RGB value of a palette index as the screen shows it now.
std::uint32_t ShownColor(int index);
