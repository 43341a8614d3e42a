/*
 * Defines the values that prompts, forms and model code exchange: colours packed into one integer,
 * results of modal windows, and sets of message-box buttons. A colour is either a plain RGB value
 * or an index into the system colours, told apart by the high bit, so code that needs components
 * has to resolve a system colour first. Message boxes take a TMsgDlgButtons set, which keeps one
 * bit per TMsgDlgBtn, and ModalResultOfButton turns the button clicked into the TModalResult
 * handed back. Apart from the enumerations, everything is constexpr and holds no shared state.
 */
#pragma once
// Plain types of the user-interface layer that model code may use without any widget header:
// colours, modal results and the kinds and buttons of message boxes.

#include <cstdint>
#include <initializer_list>

// ---- Colours ----------------------------------------------------------------------------------
// $00BBGGRR, or a system colour: the high bit set and the colour's index in the low byte.
using TColor = int32_t;

// Each component is cut to its low byte, so 256 becomes 0 rather than spilling into the next
// colour. RGB(255, 128, 0) gives 0x000080FF: red lowest, blue highest. The top byte stays 0, so
// the result cannot be taken for a system colour.
constexpr TColor RGB(int red, int green, int blue) {
  return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
// Meaningful for plain colours only: for clBtnFace this gives 15, the system index, not a shade of
// red.
constexpr int GetRValue(TColor color) { return color & 0xFF; }
// The mask after the shift also drops the sign bits that a negative system colour would drag in.
constexpr int GetGValue(TColor color) { return (color >> 8) & 0xFF; }
constexpr int GetBValue(TColor color) { return (color >> 16) & 0xFF; }

// As a signed 32-bit number this is the lowest value, so every system colour is negative.
inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr bool IsSystemColor(TColor color) { return (color & clSystemColor) != 0; }

// The indexes run from 0 to 24 without a gap, so they can serve as positions in a table.
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clMaroon = RGB(128, 0, 0);
inline constexpr TColor clGreen = RGB(0, 128, 0);
inline constexpr TColor clOlive = RGB(128, 128, 0);
inline constexpr TColor clNavy = RGB(0, 0, 128);
inline constexpr TColor clPurple = RGB(128, 0, 128);
inline constexpr TColor clTeal = RGB(0, 128, 128);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clSilver = RGB(192, 192, 192);
inline constexpr TColor clRed = RGB(255, 0, 0);
inline constexpr TColor clLime = RGB(0, 255, 0);
inline constexpr TColor clYellow = RGB(255, 255, 0);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clFuchsia = RGB(255, 0, 255);
inline constexpr TColor clAqua = RGB(0, 255, 255);
inline constexpr TColor clWhite = RGB(255, 255, 255);
// Both special values have bits above the 24 of a plain colour, so RGB() cannot produce them, and
// IsSystemColor is false for them. Compare with them before taking components: clNone would come
// apart as 255, 255, 255, the same as white, and clDefault as 0, 0, 0.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// ---- Modal results ----------------------------------------------------------------------------
using TModalResult = int;
// Zero stands for no result; ModalResultOfButton gives it for the Help button.
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;
inline constexpr TModalResult mrClose = 11;

// ---- Message boxes ----------------------------------------------------------------------------
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The position of a button here is its bit number in TMsgDlgButtons, which has room for 32. Moving
// an entry changes the order in which boxes show their buttons.
enum class TMsgDlgBtn {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
  mbClose
};

// A set of buttons, shown in the order of TMsgDlgBtn.
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  // Order and repeats in the list are lost, as each button only sets its bit.
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn button : buttons) FBits |= Bit(button);
  }
  constexpr bool Contains(TMsgDlgBtn button) const { return (FBits & Bit(button)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  // Changes the set itself and returns it for chaining, so a constant such as mbYesNo must be
  // copied before a button is added.
  constexpr TMsgDlgButtons& operator<<(TMsgDlgBtn button) {
    FBits |= Bit(button);
    return *this;
  }
  // Compares the bits, so a set built from mbNo, mbYes equals mbYesNo.
  constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
  // mbYes is bit 0 and mbNo bit 1, so mbYesNo holds 1 | 2 = 3; mbCancel, bit 3, makes it 11 in
  // mbYesNoCancel.
  static constexpr uint32_t Bit(TMsgDlgBtn button) { return 1u << static_cast<int>(button); }
  uint32_t FBits = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo,
                                              TMsgDlgBtn::mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                                   TMsgDlgBtn::mbIgnore};

// The modal result a button closes its box with.
constexpr TModalResult ModalResultOfButton(TMsgDlgBtn button) {
  // The two numberings differ (mbYes is 0, mrYes is 6), so a cast cannot replace the switch.
  // Without a default label, a compiler can warn about a button added to the enumeration but not
  // here.
  switch (button) {
    case TMsgDlgBtn::mbYes: return mrYes;
    case TMsgDlgBtn::mbNo: return mrNo;
    case TMsgDlgBtn::mbOK: return mrOk;
    case TMsgDlgBtn::mbCancel: return mrCancel;
    case TMsgDlgBtn::mbAbort: return mrAbort;
    case TMsgDlgBtn::mbRetry: return mrRetry;
    case TMsgDlgBtn::mbIgnore: return mrIgnore;
    case TMsgDlgBtn::mbAll: return mrAll;
    case TMsgDlgBtn::mbNoToAll: return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll: return mrYesToAll;
    // Help has no closing result of its own: it yields mrNone.
    case TMsgDlgBtn::mbHelp: return mrNone;
    case TMsgDlgBtn::mbClose: return mrClose;
  }
  return mrNone;
}

// ---- Forms ------------------------------------------------------------------------------------
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poOwnerFormCenter, poMainFormCenter };
