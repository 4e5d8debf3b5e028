// The game's keyboard scan codes (the classic PC set-1 codes, extended keys with 0x80 set).
#pragma once
#include <cstdint>

namespace scan {
constexpr int Esc = 0x01;
constexpr int Digit1 = 0x02; // .. Digit9 = 0x0A, Digit0 = 0x0B
constexpr int Digit0 = 0x0B;
constexpr int Minus = 0x0C;
constexpr int Equals = 0x0D;
constexpr int Backspace = 0x0E;
constexpr int Tab = 0x0F;
constexpr int Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17, O = 0x18,
              P = 0x19;
constexpr int Enter = 0x1C;
constexpr int LeftCtrl = 0x1D;
constexpr int A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24, K = 0x25, L = 0x26;
constexpr int LeftShift = 0x2A;
constexpr int Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32;
constexpr int RightShift = 0x36;
constexpr int LeftAlt = 0x38;
constexpr int Space = 0x39;
constexpr int F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42,
              F9 = 0x43, F10 = 0x44, F11 = 0x57, F12 = 0x58;
constexpr int Numpad7 = 0x47, Numpad8 = 0x48, Numpad9 = 0x49, Numpad4 = 0x4B, Numpad5 = 0x4C, Numpad6 = 0x4D,
              Numpad1 = 0x4F, Numpad2 = 0x50, Numpad3 = 0x51, Numpad0 = 0x52;
constexpr int NumpadEnter = 0x9C;
constexpr int RightCtrl = 0x9D;
constexpr int RightAlt = 0xB8;
constexpr int Home = 0xC7;
constexpr int Up = 0xC8;
constexpr int PageUp = 0xC9;
constexpr int Left = 0xCB;
constexpr int Right = 0xCD;
constexpr int End = 0xCF;
constexpr int Down = 0xD0;
constexpr int PageDown = 0xD1;
constexpr int Insert = 0xD2;
constexpr int Delete = 0xD3;
} // namespace scan

// The scan code for a key name as the headless script writes it ("enter", "f8", "num5", "a"),
// or -1 for an unknown name. Names are matched without regard to case.
int ScanCodeFromName(const char* name);
