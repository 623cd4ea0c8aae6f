// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a cursor file the way a Windows program does and prints what user32
// made of it: "hotspot X Y size W H cursor 1" for each requested size.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fputs("usage: cursor_probe FILE.cur SIZE...\n", stderr);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = _wtoi(argv[i]);
    HCURSOR cursor = (HCURSOR)LoadImageW(NULL, argv[1], IMAGE_CURSOR, size, size, LR_LOADFROMFILE);
    if (!cursor) {
      fprintf(stderr, "LoadImageW failed for %d: error %lu\n", size, GetLastError());
      return 1;
    }
    ICONINFO info;
    if (!GetIconInfo(cursor, &info)) {
      fprintf(stderr, "GetIconInfo failed for %d\n", size);
      return 1;
    }
    BITMAP mask;
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    // A mask without a colour bitmap stacks the AND and XOR halves.
    const LONG height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    printf("hotspot %lu %lu size %ld %ld cursor %d\n", info.xHotspot, info.yHotspot, mask.bmWidth,
           height, info.fIcon ? 0 : 1);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyCursor(cursor);
  }
  return 0;
}
