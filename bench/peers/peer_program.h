// What the comparison programs share, the project's and the peers' alike: binary PNM files (P6 red-green-blue,
// P5 grey) as the one way pictures go in and out, a steady-clock stopwatch and the figure they print. Plain C++
// with no library of either side, so each program reads its input straight into the memory it works on.
#pragma once

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::peers {

struct TFileCloser
{
    void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

inline TFile OpenFile(const std::string& Name, const char* Mode)
{
    TFile file(std::fopen(Name.c_str(), Mode));
    if (!file)
        throw std::runtime_error("cannot open " + Name);
    return file;
}

// The size of a PNM picture; Channels 3 for P6, 1 for P5 (8-bit samples only).
struct TPnmSize
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 3;

    size_t RowBytes() const { return static_cast<size_t>(Width) * static_cast<size_t>(Channels); }
};

// The next number of a PNM header, past white space and comments (libvips writes one after the magic).
inline int32_t ReadPnmNumber(std::FILE* File)
{
    int c = std::fgetc(File);
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = std::fgetc(File);
        c = std::fgetc(File);
    }
    int32_t value = -1;
    for (; std::isdigit(c) && value < (1 << 24); c = std::fgetc(File))
        value = (value < 0 ? 0 : value * 10) + (c - '0');
    return value; // the one white-space byte after the number is consumed
}

// Reads the header and leaves File at the first sample.
inline TPnmSize ReadPnmHeader(std::FILE* File, const std::string& Name)
{
    const int first = std::fgetc(File);
    const int kind = std::fgetc(File);
    TPnmSize size;
    size.Width = ReadPnmNumber(File);
    size.Height = ReadPnmNumber(File);
    const int32_t maximum = ReadPnmNumber(File);
    if (first != 'P' || (kind != '6' && kind != '5') || maximum != 255 || size.Width < 1 || size.Height < 1)
        throw std::runtime_error(Name + " is not an 8-bit binary PNM");
    size.Channels = kind == '6' ? 3 : 1;
    return size;
}

// Reads a PNM file row by row: Row(y) names where row y goes (RowBytes() bytes).
inline TPnmSize ReadPnm(const std::string& Name, const std::function<TPnmSize(const TPnmSize&)>& Prepare,
                        const std::function<uint8_t*(int32_t y)>& Row)
{
    TFile file = OpenFile(Name, "rb");
    const TPnmSize size = Prepare(ReadPnmHeader(file.get(), Name));
    for (int32_t y = 0; y < size.Height; ++y)
        if (std::fread(Row(y), 1, size.RowBytes(), file.get()) != size.RowBytes())
            throw std::runtime_error(Name + " ends early");
    return size;
}

// Writes a PNM file row by row from Row(y).
inline void WritePnm(const std::string& Name, const TPnmSize& Size, const std::function<const uint8_t*(int32_t y)>& Row)
{
    TFile file = OpenFile(Name, "wb");
    std::fprintf(file.get(), "%s\n%d %d\n255\n", Size.Channels == 3 ? "P6" : "P5", Size.Width, Size.Height);
    for (int32_t y = 0; y < Size.Height; ++y)
        if (std::fwrite(Row(y), 1, Size.RowBytes(), file.get()) != Size.RowBytes())
            throw std::runtime_error("cannot write " + Name);
}

// A whole PNM picture in one block, rows packed.
struct TPnm
{
    TPnmSize Size;
    std::vector<uint8_t> Samples;

    const uint8_t* Row(int32_t y) const { return Samples.data() + static_cast<size_t>(y) * Size.RowBytes(); }
};

inline TPnm LoadPnm(const std::string& Name)
{
    TPnm pnm;
    ReadPnm(
        Name,
        [&](const TPnmSize& size) {
            pnm.Size = size;
            pnm.Samples.resize(size.RowBytes() * static_cast<size_t>(size.Height));
            return size;
        },
        [&](int32_t y) { return pnm.Samples.data() + static_cast<size_t>(y) * pnm.Size.RowBytes(); });
    return pnm;
}

inline std::vector<uint8_t> LoadBytes(const std::string& Name)
{
    TFile file = OpenFile(Name, "rb");
    std::vector<uint8_t> bytes;
    uint8_t block[1 << 16];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    return bytes;
}

inline void SaveBytes(const std::string& Name, const uint8_t* Bytes, size_t Count)
{
    TFile file = OpenFile(Name, "wb");
    if (std::fwrite(Bytes, 1, Count, file.get()) != Count)
        throw std::runtime_error("cannot write " + Name);
}

// Seconds Work takes on a steady clock; the one figure a run prints, as "seconds <value>", for the runner.
template <typename Work>
double TimeOf(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void PrintSeconds(double Seconds)
{
    std::printf("seconds %.6f\n", Seconds);
}

// Body's result; an exception it raises is printed after Program's name and gives 1.
inline int ReportingErrors(const char* Program, const std::function<int()>& Body)
{
    try {
        return Body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", Program, e.what());
        return 1;
    }
}

// The value of "--Name value" in the arguments, or Default.
inline std::string Option(int argc, char** argv, const std::string& Name, const std::string& Default)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == "--" + Name)
            return argv[i + 1];
    return Default;
}

// The arguments that are not options or their values.
inline std::vector<std::string> Positional(int argc, char** argv)
{
    std::vector<std::string> list;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--", 0) == 0) {
            ++i;
            continue;
        }
        list.emplace_back(argv[i]);
    }
    return list;
}

} // namespace qm::peers
