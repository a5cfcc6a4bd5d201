// What a first application scan pays per application: finding its icon in the icon theme
// and drawing it into the 224 x 224 PNG. Later scans reuse icons by identifier.
#include "platform/linux/icon_theme.h"
#include "server/apps/app_icon.h"

#include <benchmark/benchmark.h>

using namespace kest;

// Times the parts of an icon's first use separately: a lookup, a lookup of a name made up to be
// absent, construction of the theme, and the drawing of a file already found. Apart from the
// construction benchmark, which builds a theme in each pass, the theme is built before the timed
// loop and stays out of the figure.
static void BM_IconThemeLookup(benchmark::State &state)
{
    const IconTheme theme("Adwaita", IconTheme::defaultBaseDirs(), IconTheme::defaultPixmapDirs());
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.lookup({"application-x-executable"}, appIconPixels));
}
BENCHMARK(BM_IconThemeLookup);

static void BM_IconThemeMiss(benchmark::State &state)
{
    const IconTheme theme("Adwaita", IconTheme::defaultBaseDirs(), IconTheme::defaultPixmapDirs());
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.lookup({"org.example.no-such-icon"}, appIconPixels));
}
BENCHMARK(BM_IconThemeMiss);

static void BM_IconThemeLoad(benchmark::State &state)
{
    for (auto _ : state) {
        const IconTheme theme("Adwaita", IconTheme::defaultBaseDirs(), IconTheme::defaultPixmapDirs());
        benchmark::DoNotOptimize(theme.chain());
    }
}
BENCHMARK(BM_IconThemeLoad);

static void BM_DrawIcon(benchmark::State &state)
{
    const IconTheme theme("Adwaita", IconTheme::defaultBaseDirs(), IconTheme::defaultPixmapDirs());
    const QString file = theme.lookup({"application-x-executable"}, appIconPixels);
    // An empty path means the lookup found nothing, so the run ends with an error instead of
    // timing a draw that has no file.
    if (file.isEmpty()) {
        state.SkipWithError("no Adwaita theme installed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(appIconPNG(file));
}
BENCHMARK(BM_DrawIcon);

BENCHMARK_MAIN();
