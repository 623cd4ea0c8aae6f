/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Draws icon files the way Windows programs do, for the consumer tests:
 *   icon_probe.exe OUTDIR ICON...
 * For icon number F (0-based) and its directory entry E it creates the entry
 * with CreateIconFromResourceEx, draws it with DrawIconEx (DI_NORMAL) onto a
 * 32-bit DIB section filled white and one filled black, and writes the pixels
 * (blue, green, red, unused; rows top-down) to OUTDIR/F-eE-white.raw and
 * OUTDIR/F-eE-black.raw. It then loads the whole file with LoadImageW and
 * LR_LOADFROMFILE at 16, 32, 48 and 256 and draws each the same way, as
 * OUTDIR/F-lS-white.raw and -black.raw. One line per drawing on stdout:
 * "F eE W H" or "F lS W H", or "F eE fail" / "F lS fail". Exit status 1 when
 * a file cannot be read. One process handles every file, so Wine starts once. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char *ReadAll(const wchar_t *path, DWORD *size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return NULL;
  DWORD length = GetFileSize(file, NULL);
  unsigned char *bytes = malloc(length ? length : 1);
  DWORD got = 0;
  if (!bytes || !ReadFile(file, bytes, length, &got, NULL) || got != length) {
    free(bytes);
    CloseHandle(file);
    return NULL;
  }
  CloseHandle(file);
  *size = length;
  return bytes;
}

static DWORD U32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24);
}

static DWORD U32Big(const unsigned char *p) {
  return ((DWORD)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

/* The picture's own size, from a PNG's IHDR or a bitmap's header. */
static int EntrySize(const unsigned char *block, DWORD size, int *w, int *h) {
  if (size >= 24 && block[0] == 0x89 && block[1] == 'P') {
    *w = (int)U32Big(block + 16);
    *h = (int)U32Big(block + 20);
    return 1;
  }
  if (size < 40) return 0;
  *w = (int)U32(block + 4);
  *h = (int)U32(block + 8) / 2;
  return *w > 0 && *h > 0;
}

/* Draws `icon` at w x h over `fill` and writes the pixels to `path`. */
static int Draw(HICON icon, int w, int h, DWORD fill, const wchar_t *path) {
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = NULL;
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  if (!dc || !dib) return 0;
  HGDIOBJ old = SelectObject(dc, dib);
  DWORD *px = bits;
  for (int i = 0; i < w * h; ++i) px[i] = fill;
  GdiFlush();
  BOOL drawn = DrawIconEx(dc, 0, 0, icon, w, h, 0, NULL, DI_NORMAL);
  GdiFlush();
  int ok = 0;
  if (drawn) {
    FILE *out = _wfopen(path, L"wb");
    if (out) {
      ok = fwrite(bits, 4, (size_t)w * h, out) == (size_t)w * h;
      ok = fclose(out) == 0 && ok;
    }
  }
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  return ok;
}

static int DrawBoth(HICON icon, int w, int h, const wchar_t *outDir, int file, wchar_t kind,
                    int number) {
  wchar_t path[MAX_PATH * 2];
  swprintf(path, MAX_PATH * 2, L"%ls\\%d-%lc%d-white.raw", outDir, file, kind, number);
  int ok = Draw(icon, w, h, 0x00FFFFFF, path);
  swprintf(path, MAX_PATH * 2, L"%ls\\%d-%lc%d-black.raw", outDir, file, kind, number);
  return Draw(icon, w, h, 0x00000000, path) && ok;
}

int wmain(int argc, wchar_t **argv) {
  static const int kLoadSizes[] = {16, 32, 48, 256};
  int status = 0;
  if (argc < 3) {
    fputs("usage: icon_probe OUTDIR ICON...\n", stderr);
    return 2;
  }
  for (int f = 2; f < argc; ++f) {
    const int file = f - 2;
    DWORD size = 0;
    unsigned char *bytes = ReadAll(argv[f], &size);
    if (!bytes || size < 6) {
      fwprintf(stderr, L"icon_probe: cannot read %ls\n", argv[f]);
      status = 1;
      free(bytes);
      continue;
    }
    const int count = bytes[4] | (bytes[5] << 8);
    for (int e = 0; e < count && 6 + 16 * (e + 1) <= (int)size; ++e) {
      const unsigned char *dir = bytes + 6 + 16 * e;
      const DWORD length = U32(dir + 8);
      const DWORD offset = U32(dir + 12);
      int w = 0, h = 0;
      HICON icon = NULL;
      if (offset <= size && length <= size - offset &&
          EntrySize(bytes + offset, length, &w, &h)) {
        icon = CreateIconFromResourceEx(bytes + offset, length, TRUE, 0x00030000, w, h,
                                        LR_DEFAULTCOLOR);
      }
      if (icon && DrawBoth(icon, w, h, argv[1], file, L'e', e)) {
        printf("%d e%d %d %d\n", file, e, w, h);
      } else {
        printf("%d e%d fail\n", file, e);
      }
      if (icon) DestroyIcon(icon);
    }
    free(bytes);
    for (int s = 0; s < 4; ++s) {
      const int n = kLoadSizes[s];
      HICON icon = LoadImageW(NULL, argv[f], IMAGE_ICON, n, n, LR_LOADFROMFILE);
      if (icon && DrawBoth(icon, n, n, argv[1], file, L'l', n)) {
        printf("%d l%d %d %d\n", file, n, n, n);
      } else {
        printf("%d l%d fail\n", file, n);
      }
      if (icon) DestroyIcon(icon);
    }
  }
  fflush(stdout);
  return status;
}
