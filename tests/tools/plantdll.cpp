// plantdll: a stand-in for a system DLL, planted beside a copy of vantrelo.exe under a system
// DLL's name. Loading it leaves a marker file "<its own path>.loaded" and fails the load, so a
// test sees whether the program ever took a library from its own folder.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  static WCHAR path[32768];
  const WCHAR suffix[] = L".loaded";
  DWORD n = GetModuleFileNameW(self, path, 32768 - sizeof suffix / sizeof suffix[0]);
  if (n == 0) return FALSE;
  for (DWORD i = 0; i < sizeof suffix / sizeof suffix[0]; ++i) path[n + i] = suffix[i];
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return FALSE;
}
