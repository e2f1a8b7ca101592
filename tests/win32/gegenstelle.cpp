// The other program of the Windows tests, one mode per run:
//   fenster BEREIT ENDE           shows a window in front; the characters it receives become its title
//   tasten d65 u65 ...            sends key presses (d) and releases (u) of virtual keys as one batch, like a typist
//   zwischenablage BEREIT ENDE    holds the clipboard open
// BEREIT and ENDE name events: the program sets the first when it is ready and stops when the second is set.
#include <windows.h>

#include <string>

namespace {

HANDLE ereignis(const wchar_t* name) {
    return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
}

LRESULT CALLBACK fensterfunktion(HWND fenster, UINT nachricht, WPARAM w, LPARAM l) {
    if (nachricht == WM_CHAR) {
        wchar_t titel[512] = {};
        GetWindowTextW(fenster, titel, 511);
        std::wstring neu = titel;
        neu.push_back(static_cast<wchar_t>(w));
        SetWindowTextW(fenster, neu.c_str());
        return 0;
    }
    if (nachricht == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(fenster, nachricht, w, l);
}

int fenster(HANDLE bereit, HANDLE ende) {
    WNDCLASSW klasse{};
    klasse.lpfnWndProc = fensterfunktion;
    klasse.hInstance = GetModuleHandleW(nullptr);
    klasse.lpszClassName = L"KerboGegenstelle";
    RegisterClassW(&klasse);
    HWND f = CreateWindowExW(0, klasse.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                             klasse.hInstance, nullptr);
    if (f == nullptr) return 3;
    ShowWindow(f, SW_SHOW);
    SetForegroundWindow(f);
    SetFocus(f);
    SetEvent(bereit);
    for (;;) {
        const DWORD grund = MsgWaitForMultipleObjects(1, &ende, FALSE, INFINITE, QS_ALLINPUT);
        if (grund == WAIT_OBJECT_0) {
            DestroyWindow(f);
        }
        MSG nachricht;
        while (PeekMessageW(&nachricht, nullptr, 0, 0, PM_REMOVE)) {
            if (nachricht.message == WM_QUIT) return 0;
            TranslateMessage(&nachricht);
            DispatchMessageW(&nachricht);
        }
    }
}

int tasten(int anzahl, wchar_t** argumente) {
    INPUT eingaben[64] = {};
    int n = 0;
    for (int i = 0; i < anzahl && n < 64; ++i, ++n) {
        const wchar_t* a = argumente[i];
        eingaben[n].type = INPUT_KEYBOARD;
        eingaben[n].ki.wVk = static_cast<WORD>(_wtoi(a + 1));
        eingaben[n].ki.dwFlags = a[0] == L'u' ? KEYEVENTF_KEYUP : 0;
    }
    return SendInput(static_cast<UINT>(n), eingaben, sizeof(INPUT)) == static_cast<UINT>(n) ? 0 : 4;
}

// Opened for a window of its own, as programs do: Wine lets two openers without a window share the clipboard.
int zwischenablage(HANDLE bereit, HANDLE ende) {
    HWND f = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (f == nullptr || OpenClipboard(f) == 0) return 5;
    SetEvent(bereit);
    WaitForSingleObject(ende, INFINITE);
    CloseClipboard();
    DestroyWindow(f);
    return 0;
}

}  // namespace

int wmain(int anzahl, wchar_t** argumente) {
    if (anzahl < 2) return 2;
    const std::wstring modus = argumente[1];
    if (modus == L"tasten") return tasten(anzahl - 2, argumente + 2);
    if (anzahl < 4) return 2;
    HANDLE bereit = ereignis(argumente[2]);
    HANDLE ende = ereignis(argumente[3]);
    if (bereit == nullptr || ende == nullptr) return 2;
    if (modus == L"fenster") return fenster(bereit, ende);
    if (modus == L"zwischenablage") return zwischenablage(bereit, ende);
    return 2;
}
