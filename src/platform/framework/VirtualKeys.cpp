/*
 * Translates Qt key codes into the Windows-style virtual-key numbers declared in the header, for
 * the wParam of the key messages the framework builds. GetKeyState answers key-state queries from
 * Qt's live keyboard-modifier and mouse-button state.
 */
#include "VirtualKeys.h"

#include <QGuiApplication>

UINT VirtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Keypad digits are checked first. With the keypad flag, Key_7 gives VK_NUMPAD0 + 7 = 0x67
    // instead of '7'.
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return VK_NUMPAD0 + UINT(key - Qt::Key_0);
    // Qt's codes for 0-9 and A-Z are their ASCII values (0x30-0x39 and 0x41-0x5A), the same
    // numbers the virtual keys use, so they pass through unchanged.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return UINT(key); // the same codes as ASCII
    // Both ranges of function keys are contiguous, so an offset carries over. Example: Key_F5
    // gives VK_F1 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; it is still the Tab key, and the Shift state travels in the
    // modifiers.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Menu: return VK_APPS;
    // Off the keypad, the asterisk is typed with Shift+8 on a US layout, so the key reported is
    // the 8 key.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : UINT('8');
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    // '=' and '+' share one key, so Key_Equal gets the same code as the non-keypad plus.
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    case Qt::Key_Back: return VK_BROWSER_BACK;
    case Qt::Key_Forward: return VK_BROWSER_FORWARD;
    case Qt::Key_Refresh: return VK_BROWSER_REFRESH;
    case Qt::Key_Stop: return VK_BROWSER_STOP;
    case Qt::Key_Search: return VK_BROWSER_SEARCH;
    case Qt::Key_Favorites: return VK_BROWSER_FAVORITES;
    case Qt::Key_HomePage: return VK_BROWSER_HOME;
    // Unmapped keys give 0, which then becomes the message's wParam.
    default: return 0;
    }
}

short GetKeyState(int nVirtKey)
{
    // Only the three modifier keys and the three mouse buttons are known. Any other code reads as
    // up.
    bool down = false;
    switch (UINT(nVirtKey)) {
    // queryKeyboardModifiers asks the window system for the state now, not the state of the last
    // event delivered.
    case VK_SHIFT: down = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); break;
    case VK_CONTROL: down = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); break;
    case VK_MENU: down = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); break;
    case VK_LBUTTON: down = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); break;
    case VK_RBUTTON: down = QGuiApplication::mouseButtons().testFlag(Qt::RightButton); break;
    case VK_MBUTTON: down = QGuiApplication::mouseButtons().testFlag(Qt::MiddleButton); break;
    default: break;
    }
    // Setting bit 15 makes the short -32768, so callers that test for a negative value see the key
    // as down. The low toggle bit is never set.
    return down ? short(0x8000) : short(0);
}
