// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "encoding/icns_format.h"
#include "generate/icon_file_kind.h"

namespace zelmor::cli {
namespace {

// Highest line count kept: ParseLines caps the maximum here, as the usage text says.
constexpr int32_t kLineCap = 1000;
// The "all" preset, already highest first, which is the order ParseNumberList leaves typed lists
// in.
constexpr int32_t kAllSizes[] = {256, 128, 96, 64, 48, 32, 24, 16};

// A whole unsigned number of at most 32 bits, digits only, as the dialog's
// count boxes take it.
std::optional<uint32_t> ParseUnsigned(std::string_view text, int base = 10) {
  // An empty piece is refused here, which is what rejects "16," in a list and an empty count in
  // "-5" split by ParseLines.
  if (text.empty()) {
    return std::nullopt;
  }
  uint32_t value = 0;
  // from_chars must consume the whole text, so "12a", "1 2" or a "0x" prefix fail, and values past
  // 4294967295 fail as out of range; a leading sign is refused as well.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.front() == '+' ||
      text.front() == '-') {
    return std::nullopt;
  }
  return value;
}

// The sizes Windows asks for at 100 % to 175 % display scaling, and what
// browsers take for a favicon.
constexpr int32_t kWindowsSizes[] = {256, 96, 64, 48, 40, 32, 24, 20, 16};
constexpr int32_t kFaviconSizes[] = {48, 32, 16};

// A comma-separated list of whole numbers that `accept` takes, sorted from
// the highest down with duplicates dropped.
template <typename Accept>
std::optional<std::vector<int32_t>> ParseNumberList(std::string_view text, Accept accept) {
  // Splits at each comma and parses the pieces in turn; one bad or empty piece, as in "16,,32",
  // refuses the whole list. `accept` sees the unsigned value before the cast to int32_t, so the
  // cast only ever gets accepted values.
  std::vector<int32_t> values;
  while (true) {
    const std::size_t comma = text.find(',');
    const auto value = ParseUnsigned(text.substr(0, comma));
    if (!value || !accept(*value)) {
      return std::nullopt;
    }
    values.push_back(static_cast<int32_t>(*value));
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  // Sorts from the highest down, then drops repeats: "16,48,16" becomes {48, 16}.
  std::sort(values.begin(), values.end(), std::greater<>());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Presets are returned as listed and skip the sort, so each preset table must already run from the
// highest down.
std::optional<std::vector<int32_t>> ParseSizes(std::string_view text) {
  if (text == "all") {
    return std::vector<int32_t>(std::begin(kAllSizes), std::end(kAllSizes));
  }
  if (text == "windows") {
    return std::vector<int32_t>(std::begin(kWindowsSizes), std::end(kWindowsSizes));
  }
  if (text == "favicon") {
    return std::vector<int32_t>(std::begin(kFaviconSizes), std::end(kFaviconSizes));
  }
  // Up to the largest .icns image; what the output kind takes is checked once
  // the output is known.
  return ParseNumberList(text, [](uint32_t size) { return size >= 1 && size <= 1024; });
}

bool IsIcnsSize(int32_t size) {
  const std::span<const int32_t> sizes = IcnsSizes();
  return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}

// "3,4,5" fails because "4,5" is not all digits; both coordinates must lie in 0 to 65535.
std::optional<std::pair<int32_t, int32_t>> ParseHotspot(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  const auto x = ParseUnsigned(text.substr(0, comma));
  const auto y = ParseUnsigned(text.substr(comma + 1));
  constexpr uint32_t kLargest = 65535;
  if (!x || !y || *x > kLargest || *y > kLargest) {
    return std::nullopt;
  }
  return std::pair(static_cast<int32_t>(*x), static_cast<int32_t>(*y));
}

// Checks what the output kind refuses, once every option is read.
bool CheckOutputKind(CliOptions& options, bool sizesGiven, const std::string& sizesText,
                     bool hotspotGiven, std::string& error) {
  // The order of the checks decides which error is reported: first a hotspot without .cur, then,
  // for every kind but .icns, any size above 256, which ParseSizes let through because it allows
  // up to 1024.
  if (hotspotGiven && options.kind != IconFileKind::kCur) {
    error = "--hotspot is for cursors: give -o NAME.cur";
    return false;
  }
  if (options.kind != IconFileKind::kIcns) {
    if (std::any_of(options.sizes.begin(), options.sizes.end(),
                    [](int32_t size) { return size > 256; })) {
      error = "bad size list '" + sizesText + "': use edge lengths from 1 to 256, or all";
      return false;
    }
    return true;
  }
  // Compared as a whole list, so only 32 on its own passes; "-d 32,32" passes too, since
  // ParseNumberList drops the repeat.
  if (options.depths != std::vector<int32_t>{32}) {
    error = "-d below 32 is for .ico and .cur files: an .icns holds 32-bit PNG images only";
    return false;
  }
  if (options.pngMinSize != 0) {
    error = "--png is for .ico and .cur files: every .icns image is a PNG already";
    return false;
  }
  // Without -s, an .icns gets every IcnsSizes entry; a given list, preset or typed, may use those
  // sizes only.
  if (!sizesGiven) {
    const std::span<const int32_t> all = IcnsSizes();
    options.sizes.assign(all.begin(), all.end());
  } else if (!std::all_of(options.sizes.begin(), options.sizes.end(), IsIcnsSize)) {
    error = "bad size list '" + sizesText + "' for .icns: use 16, 32, 64, 128, 256, 512 or 1024";
    return false;
  }
  return true;
}

std::optional<std::vector<int32_t>> ParseDepths(std::string_view text) {
  return ParseNumberList(
      text, [](uint32_t bits) { return bits == 4 || bits == 8 || bits == 24 || bits == 32; });
}

std::optional<FitMode> ParseFit(std::string_view text) {
  if (text == "stretch") return FitMode::kStretch;
  if (text == "contain") return FitMode::kContain;
  if (text == "cover") return FitMode::kCover;
  return std::nullopt;
}

bool ParseLines(std::string_view text, CliOptions& options) {
  // The first dash splits the two counts, so a negative count such as "-3-5" leaves an empty low
  // part and is refused.
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    return false;
  }
  const auto low = ParseUnsigned(text.substr(0, dash));
  const auto high = ParseUnsigned(text.substr(dash + 1));
  if (!low || !high) {
    return false;
  }
  // Held as signed 32-bit, put in order and capped the way the dialog does.
  int32_t minCount = static_cast<int32_t>(*low);
  int32_t maxCount = static_cast<int32_t>(*high);
  // Reversed bounds are swapped, so "50-10" means 10 to 50; "10-5000" keeps 10 and caps the
  // maximum at 1000.
  if (minCount > maxCount) {
    std::swap(minCount, maxCount);
  }
  options.lines = true;
  options.minCount = minCount;
  options.maxCount = std::min(maxCount, kLineCap);
  return true;
}

// Six hex digits kept as typed, as 0xRRGGBB, unlike ParseColor.
std::optional<uint32_t> ParseRgb(std::string_view text) {
  if (text.size() != 6) {
    return std::nullopt;
  }
  return ParseUnsigned(text, 16);
}

std::optional<COLORREF> ParseColor(std::string_view text) {
  if (text.size() != 6) {
    return std::nullopt;
  }
  const auto rgb = ParseUnsigned(text, 16);
  if (!rgb) {
    return std::nullopt;
  }
  // Reorders into the COLORREF layout, red in the low byte and blue in bits 16 to 23, so "FF8000"
  // becomes 0x0080FF.
  const uint32_t red = (*rgb >> 16) & 0xFF;
  const uint32_t green = (*rgb >> 8) & 0xFF;
  const uint32_t blue = *rgb & 0xFF;
  return red | (green << 8) | (blue << 16);
}

}  // namespace

// The ranges, presets and defaults stated here restate the checks in this file, so a change to
// either has to be made in both.
const char kUsage[] =
    "Usage: zelmor-cli [OPTIONS] INPUT...\n"
    "Turns pictures into Windows icon files; redraws .ico inputs with random lines.\n"
    "\n"
    "  -o, --output PATH    output file (only with one INPUT, or with --merge); default:\n"
    "                       the input's folder and base name followed by 生成.ico\n"
    "                       NAME.icns: a macOS icon family (sizes 16 to 1024, default all\n"
    "                       seven); NAME.cur: a Windows cursor\n"
    "  -s, --sizes LIST     comma-separated edge lengths from 1 to 256, or a preset:\n"
    "                       \"all\" (16,24,32,48,64,96,128,256),\n"
    "                       \"windows\" (16,20,24,32,40,48,64,96,256), \"favicon\" (16,32,48);\n"
    "                       default 48\n"
    "  -d, --depth LIST     4, 8, 24 or 32, or several, comma-separated: one entry per\n"
    "                       size and depth; default 32\n"
    "      --png MIN        store 32-bit entries of MIN px and larger as PNG; default: none\n"
    "      --fit MODE       stretch (default), contain or cover\n"
    "      --palette KIND   fixed (default) or adaptive: 4- and 8-bit entries use the fixed\n"
    "                       palettes, or one made from each entry's own colours\n"
    "      --dither KIND    none (default) or fs: Floyd-Steinberg dithering at 4 and 8 bits\n"
    "  -m, --merge          make one icon of all INPUTs, each size from the best source:\n"
    "                       an exact-size picture, else a vector (.svg, .svgz), else the\n"
    "                       smallest larger picture, else the largest; .ico inputs offer\n"
    "                       each of their entries\n"
    "  -l, --lines MIN-MAX  draw random lines; maximum capped at 1000\n"
    "  -c, --color RRGGBB   line colour in hex; default FF0000\n"
    "      --seed N         seed of the line generator; default: the clock\n"
    "  -j, --jobs N         convert up to N inputs at once, 1 to 64; default 1; the\n"
    "                       output and the lines drawn are the same for any N\n"
    "      --hotspot X,Y    (NAME.cur) the cursor's hotspot in the picture's pixels,\n"
    "                       scaled to each size; default 0,0\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Usage: zelmor-cli --favicon DIR MASTER [--background RRGGBB] [--fit MODE]\n"
    "Writes favicon.ico, apple-touch-icon.png, icon-192.png, icon-512.png, icon.svg\n"
    "(an SVG MASTER) and site.webmanifest into DIR; prints the <link> lines.\n"
    "      --background RRGGBB  behind the apple-touch icon; default FFFFFF\n"
    "\n"
    "Usage: zelmor-cli --inspect [--json] [--preview SHEET.png] ICON...\n"
    "Lists every entry of each icon and names what consumers refuse; writes nothing.\n"
    "      --json           one JSON array on stdout instead of text\n"
    "      --preview PATH   (one ICON) a PNG sheet of every entry over light and dark\n"
    "  exit status 1 when any icon has an error finding or cannot be read\n"
    "\n"
    "Usage: zelmor-cli --extract DIR INPUT...\n"
    "Writes into the folder DIR each entry of an .ico or .cur as it is shown, as\n"
    "BASE-WxH-BITS.png (RGBA), and each icon group of a program or library (.exe,\n"
    ".dll) as BASE-ID.ico, its images byte for byte.\n";

// Reads `args` from left to right into one CliOptions, and a later copy of an option overwrites an
// earlier one. Any failure sets `error` and returns nullopt. After the loop, help and version
// return at once; then --favicon mode is checked; otherwise the output kind, the inputs and the
// pairing of -o with --merge are checked.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string& error) {
  CliOptions options;
  bool output_given = false;
  bool sizes_given = false;
  bool hotspot_given = false;
  bool background_given = false;
  std::string sizes_text;
  // The first option that has no meaning for --favicon.
  std::string not_for_favicon;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inline_value;
    // Only words starting with "--" may carry "=VALUE", so "-o=x" stays one word and is reported
    // as an unknown option. The name is cut at the first '=', so "--output=a=b" gives the path
    // "a=b".
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    // An inline value wins. Otherwise the next argument is consumed whatever it looks like, so "-o
    // -m" names the output "-m" and does not turn on merging.
    auto value = [&](std::string& out) {
      if (inline_value) {
        out = *inline_value;
        return true;
      }
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!value(text)) return std::nullopt;
      if (text.empty()) {
        error = "empty output path";
        return std::nullopt;
      }
      options.output = text;
      output_given = true;
      // Only the first such option is kept, for the --favicon error message.
      not_for_favicon = not_for_favicon.empty() ? arg : not_for_favicon;
    } else if (arg == "-s" || arg == "--sizes") {
      if (!value(text)) return std::nullopt;
      auto sizes = ParseSizes(text);
      if (!sizes) {
        error = "bad size list '" + text + "': use edge lengths from 1 to 256, or all";
        return std::nullopt;
      }
      options.sizes = std::move(*sizes);
      sizes_given = true;
      sizes_text = text;
      not_for_favicon = not_for_favicon.empty() ? arg : not_for_favicon;
    } else if (arg == "-d" || arg == "--depth") {
      if (!value(text)) return std::nullopt;
      auto depths = ParseDepths(text);
      if (!depths) {
        error = "bad depth '" + text + "': use 4, 8, 24 or 32, or several, comma-separated";
        return std::nullopt;
      }
      options.depths = std::move(*depths);
      not_for_favicon = not_for_favicon.empty() ? arg : not_for_favicon;
    } else if (arg == "--png") {
      if (!value(text)) return std::nullopt;
      const auto size = ParseUnsigned(text);
      // Edges 1 to 256 only, so the cast to int32_t below cannot overflow.
      if (!size || *size < 1 || *size > 256) {
        error = "bad PNG size '" + text + "': use an edge length from 1 to 256";
        return std::nullopt;
      }
      options.pngMinSize = static_cast<int32_t>(*size);
      not_for_favicon = not_for_favicon.empty() ? arg : not_for_favicon;
    } else if (arg == "--fit") {
      if (!value(text)) return std::nullopt;
      const auto fit = ParseFit(text);
      if (!fit) {
        error = "bad fit '" + text + "': use stretch, contain or cover";
        return std::nullopt;
      }
      options.fit = *fit;
    } else if (arg == "--palette") {
      if (!value(text)) return std::nullopt;
      if (text != "fixed" && text != "adaptive") {
        error = "bad palette '" + text + "': use fixed or adaptive";
        return std::nullopt;
      }
      options.palette.palette = text == "fixed" ? PaletteKind::kFixed : PaletteKind::kAdaptive;
    } else if (arg == "--dither") {
      if (!value(text)) return std::nullopt;
      if (text != "none" && text != "fs") {
        error = "bad dither '" + text + "': use none or fs";
        return std::nullopt;
      }
      options.palette.dither = text == "none" ? DitherKind::kNone : DitherKind::kFloydSteinberg;
    } else if (arg == "-m" || arg == "--merge") {
      options.merge = true;
      not_for_favicon = not_for_favicon.empty() ? arg : not_for_favicon;
    } else if (arg == "-l" || arg == "--lines") {
      if (!value(text)) return std::nullopt;
      if (!ParseLines(text, options)) {
        error = "bad line counts '" + text + "': use MIN-MAX, two whole numbers";
        return std::nullopt;
      }
      not_for_favicon = not_for_favicon.empty() ? arg : not_for_favicon;
    } else if (arg == "-c" || arg == "--color") {
      if (!value(text)) return std::nullopt;
      const auto color = ParseColor(text);
      if (!color) {
        error = "bad colour '" + text + "': use six hex digits RRGGBB";
        return std::nullopt;
      }
      options.color = *color;
    } else if (arg == "--seed") {
      if (!value(text)) return std::nullopt;
      const auto seed = ParseUnsigned(text);
      if (!seed) {
        error = "bad seed '" + text + "': use a whole number from 0 to 4294967295";
        return std::nullopt;
      }
      options.seed = *seed;
    } else if (arg == "-j" || arg == "--jobs") {
      if (!value(text)) return std::nullopt;
      const auto jobs = ParseUnsigned(text);
      // 0 is refused along with anything above kMaxJobs.
      if (!jobs || *jobs < 1 || *jobs > static_cast<uint32_t>(kMaxJobs)) {
        error = "bad job count '" + text + "': use a whole number from 1 to " +
                std::to_string(kMaxJobs);
        return std::nullopt;
      }
      options.jobs = static_cast<int>(*jobs);
    } else if (arg == "--hotspot") {
      if (!value(text)) return std::nullopt;
      const auto hotspot = ParseHotspot(text);
      if (!hotspot) {
        error = "bad hotspot '" + text + "': use X,Y, two whole numbers from 0 to 65535";
        return std::nullopt;
      }
      std::tie(options.hotspotX, options.hotspotY) = *hotspot;
      hotspot_given = true;
      not_for_favicon = not_for_favicon.empty() ? arg : not_for_favicon;
    } else if (arg == "--favicon") {
      // The folder may come inline or as the next argument, but the picture is always the argument
      // after that, so "--favicon=out logo.svg" and "--favicon out logo.svg" both work.
      if (!value(options.faviconFolder)) return std::nullopt;
      if (i + 1 >= args.size()) {
        error = "option --favicon needs a folder and a picture";
        return std::nullopt;
      }
      options.faviconMaster = args[++i];
      // "--favicon= logo.svg" gives an empty folder and fails here.
      if (options.faviconFolder.empty() || options.faviconMaster.empty()) {
        error = "option --favicon needs a folder and a picture";
        return std::nullopt;
      }
    } else if (arg == "--background") {
      if (!value(text)) return std::nullopt;
      const auto rgb = ParseRgb(text);
      if (!rgb) {
        error = "bad background '" + text + "': use six hex digits RRGGBB";
        return std::nullopt;
      }
      options.background = *rgb;
      background_given = true;
    } else if (arg == "--") {
      // Everything after "--" is an input, even names that start with a dash.
      options.inputs.insert(options.inputs.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return std::nullopt;
    } else {
      options.inputs.push_back(arg);
    }
  }
  // Help and version skip every check below, so "-h" on its own, with no input, succeeds.
  if (options.help || options.version) {
    return options;
  }
  // In --favicon mode, only options recorded in not_for_favicon are refused; --fit and
  // --background never record themselves there.
  if (!options.faviconFolder.empty()) {
    if (!options.inputs.empty()) {
      error = "--favicon takes its picture as MASTER, and no other INPUT";
      return std::nullopt;
    }
    if (!not_for_favicon.empty()) {
      error = "--favicon writes a fixed set and takes no " + not_for_favicon +
              " (only --background and --fit)";
      return std::nullopt;
    }
    return options;
  }
  // --background is read only in --favicon mode, so anywhere else it is an error rather than being
  // ignored.
  if (background_given) {
    error = "--background goes with --favicon";
    return std::nullopt;
  }
  // The kind comes from the output name only when -o was given.
  if (output_given) {
    options.kind = IconFileKindOf(options.output);
  }
  // Runs before the input count is checked, so a kind error is reported even when no input was
  // given.
  if (!CheckOutputKind(options, sizes_given, sizes_text, hotspot_given, error)) {
    return std::nullopt;
  }
  if (options.inputs.empty()) {
    error = "no input file";
    return std::nullopt;
  }
  // Several separate conversions cannot share one output path, so -o with several inputs needs
  // --merge.
  if (output_given && options.inputs.size() > 1 && !options.merge) {
    error = "--output takes only one input (or --merge)";
    return std::nullopt;
  }
  return options;
}

}  // namespace zelmor::cli
