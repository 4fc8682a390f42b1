// Fuzzes the DXF import: any text imports or fails without crashing, and every object it adds is a line, an
// ellipse or an arc.
#include <QApplication>

#include "fuzz/fuzz_support.h"
#include "fuzz/vector_fuzz_support.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using qm::fuzz::Require;

constexpr size_t kMaxDrawing = size_t{256} << 10;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxDrawing)
        return 0;
    // The import reads a file by name.
    static const std::string name = "/tmp/qm-fuzz-dxf-" + std::to_string(getpid()) + ".dxf";
    {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        file.close();
        Require(!file.fail());
    }
    auto view = qm::fuzz::NewVectorView();
    const int32_t before = view->ObjectsCount();
    view->ImportDXF(name);
    Require(view->ObjectsCount() >= before);
    for (int32_t i = before; i < view->ObjectsCount(); ++i) {
        const TCVVObjectKind kind = view->GetObjKind(view->GetObjFromIndex(i));
        Require(kind == cvkLINE || kind == cvkELLIPSE || kind == cvkARC);
    }
    std::remove(name.c_str());
    return 0;
}
