// Modal message boxes. Every box is recorded; where no person could answer, it is written to
// standard error and answered at once.

#include "internal.h"

#include <cstdio>

namespace platform::user
{

// Picks the button that answers a box when no one else does. For MB_YESNO | MB_DEFBUTTON2, 0x104,
// the kind is 4 and the index 1, which gives IDNO.
int DefaultMessageBoxButton(UINT type)
{
    static const int buttons[][3] = {
        {IDOK, 0, 0},                       // MB_OK
        {IDOK, IDCANCEL, 0},                // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                   // MB_YESNO
        {IDRETRY, IDCANCEL, 0},             // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const UINT kind = type & MB_TYPEMASK;
    if (kind > MB_CANCELTRYCONTINUE)
        return IDOK;
    const UINT index = (type & MB_DEFMASK) >> 8;
    // A default that points at an empty slot falls back to the first button: MB_OKCANCEL with
    // MB_DEFBUTTON3 has index 2, where the row holds 0, so the answer is IDOK.
    if (index < 3 && buttons[kind][index] != 0)
        return buttons[kind][index];
    return buttons[kind][0];
}

} // namespace platform::user

using namespace platform::user;

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    State& s = GetState();
    platform::testing::MessageBoxRecord record;
    record.owner = owner;
    record.text = text ? text : "";
    record.caption = caption ? caption : "Error";
    record.type = type;

    int answer = 0;
    if (s.backend->CanAskPerson())
        answer = s.backend->ShowMessageBox(LookupWindow(owner), record.text.c_str(),
                                           record.caption.c_str(), type);
    // Zero covers both a backend that cannot ask and one whose box returned no answer. A preset
    // messageBoxAnswer wins over the default button.
    if (answer == 0)
    {
        std::fprintf(stderr, "[message box] %s: %s\n", record.caption.c_str(), record.text.c_str());
        std::fflush(stderr);
        answer = s.messageBoxAnswer ? s.messageBoxAnswer : DefaultMessageBoxButton(type);
    }
    // Stored once the answer is settled, so a box is not yet in messageBoxes while it is being
    // shown.
    record.answer = answer;
    GetState().messageBoxes.push_back(std::move(record));
    return answer;
}
