// Fuzzes the metafile player with arbitrary bytes: they load as a Windows or enhanced metafile or are refused,
// and a loaded one plays onto a small canvas, whole and stretched far past it, and onto a large one, without
// crashing or reading past its input.
#include <QGuiApplication>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fonts_conf.h"
#include "fuzz/fuzz_support.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/metafile.h"

// Fontconfig keeps the fallback faces Qt asks it for (letters the test fonts lack) for the life of the process,
// which the leak checker would report at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text records need the platform's fonts: the DejaVu faces the tests use.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", qm::fuzz::TestFontsConf(), 0);
    static auto* application = new QGuiApplication(*argc, *argv);
    static_cast<void>(application);
    std::setlocale(LC_NUMERIC, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    // An exactly sized copy, so that a read past the input is caught even when the fuzzer's buffer is larger.
    const std::vector<uint8_t> input(data, data + size);
    TMetafile metafile;
    if (!metafile.LoadFromBytes(input)) {
        qm::fuzz::Require(metafile.GetEmpty());
        return 0;
    }
    qm::fuzz::Require(metafile.GetWidth() >= 0 && metafile.GetHeight() >= 0);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(48, 32);
    TCanvas canvas(bitmap);
    metafile.Play(canvas, Rect(0, 0, 48, 32));
    // A destination far larger than the canvas, as a huge metafile extent gives: only the canvas is drawn.
    metafile.Play(canvas, Rect(-100000, -100000, 100000, 100000));
    // A large canvas, as an import at full size gives: clip regions may reach three times its size, so only here
    // can a small input come near the bound on their spans.
    TBitmap large;
    large.SetPixelFormat(pf24bit);
    large.SetSize(2000, 2000);
    TCanvas largeCanvas(large);
    metafile.Play(largeCanvas, Rect(0, 0, 2000, 2000));
    return 0;
}
