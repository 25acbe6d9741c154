// Writes an MP file of about the given size in one of the shapes that an adversary would choose
// to make the reader or the listing spend time or memory out of proportion to the file.
//
//   GenerateHostileMP shape bytes output.mp
//
// Shapes:
//   blank-list      a population list of empty lines: one patch number per input byte
//   distinct-names  a population list of distinct two- and three-byte names: a patch per line
//   long-all-block  an ALL block of empty lines (a huge T) before a block that ends at once
//   long-name       a patch with a name of half the file, named by a header for every patch
//   long-line       one line without a line feed
//   long-numbers    coordinates and abundances of thousands of digits, decimal and hexadecimal
//   many-steps      one patch, one value per line: a listing line per three input bytes
//   grid            patches times time steps, every patch occupied: the longest listing

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Writer {
  public:
    explicit Writer(std::FILE* file) : File(file) {}
    void Put(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), File);
        Written += text.size();
    }
    uint64_t Written = 0;

  private:
    std::FILE* File;
};

// The n-th name made of bytes that end no field and no line: two bytes while they last, then
// three.
std::string NthName(uint64_t n) {
    std::string name;
    do {
        auto byte = static_cast<unsigned char>(n % 250 + 3);
        if (byte == ',' || byte == '\n' || byte == '\r') byte = 'a';  // a few repeats: harmless
        name += static_cast<char>(byte);
        n /= 250;
    } while (name.size() < 2 || n != 0);
    return name;
}

void BlankList(Writer& out, uint64_t bytes) {
    out.Put("Pop\n");
    const std::string chunk(4096, '\n');
    while (out.Written < bytes) out.Put(chunk);
}

void DistinctNames(Writer& out, uint64_t bytes) {
    out.Put("Pop\n");
    for (uint64_t n = 0; out.Written < bytes; ++n) out.Put(NthName(n) + "\n");
}

void LongAllBlock(Writer& out, uint64_t bytes) {
    out.Put("Pop A,1,2\nMigration\nPop. ALL\n");
    const std::string chunk(4096, '\n');
    while (out.Written + 16 < bytes) out.Put(chunk);
    out.Put("Pop. 1\n50\n");
}

void LongName(Writer& out, uint64_t bytes) {
    const uint64_t patches = bytes / 16;
    out.Put("Pop " + std::string(bytes / 2, 'n') + ",1,2\n");
    for (uint64_t n = 1; n < patches; ++n) out.Put(std::to_string(n) + "\n");
    out.Put("Migration\nPop. ALL\n");
    for (uint64_t n = 0; n < patches; ++n) out.Put("Pop. 1\n");
}

void LongLine(Writer& out, uint64_t bytes) {
    out.Put("Pop ");
    const std::string chunk(4096, 'x');
    while (out.Written < bytes) out.Put(chunk);
}

void LongNumbers(Writer& out, uint64_t bytes) {
    const std::string digits(4000, '7');
    const uint64_t patches = bytes / 32000 + 1;
    for (uint64_t n = 1; n <= patches; ++n)
        out.Put("Pop " + std::to_string(n) + ",0." + digits + "1e-400,0x1." + digits + "p+3\n");
    out.Put("Migration\nPop. ALL\n1\n2\n");
    for (uint64_t n = 1; n <= patches; ++n)
        out.Put("Pop. " + std::to_string(n) + "\n" + digits + "e-4000 1\n0x" + digits + "p-9\n");
}

void ManySteps(Writer& out, uint64_t bytes) {
    const uint64_t steps = bytes / 6;
    out.Put("Pop A,1.5,2.5\nMigration\nPop. ALL\n");
    for (uint64_t k = 0; k < steps; ++k) out.Put("1\n");
    out.Put("Pop. 1\n");
    for (uint64_t k = 0; k < steps; ++k) out.Put("50\n");
}

void Grid(Writer& out, uint64_t bytes) {
    const uint64_t patches = 2000, steps = bytes / patches / 3 + 1;
    out.Put("Pop\n");
    for (uint64_t n = 1; n < patches; ++n)
        out.Put(std::to_string(n) + "," + std::to_string(n * 1.1) + ",-" + std::to_string(n) +
                "\n");
    out.Put("Migration\nPop. ALL\n");
    for (uint64_t k = 0; k < steps; ++k) out.Put("1\n");
    for (uint64_t n = 1; n <= patches; ++n) {
        out.Put("Pop. " + std::to_string(n) + "\n");
        for (uint64_t k = 0; k < steps; ++k) out.Put("12\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: GenerateHostileMP shape bytes output.mp\n");
        return 1;
    }
    const std::string shape = argv[1];
    const uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    Writer out(file);
    if (shape == "blank-list")
        BlankList(out, bytes);
    else if (shape == "distinct-names")
        DistinctNames(out, bytes);
    else if (shape == "long-all-block")
        LongAllBlock(out, bytes);
    else if (shape == "long-name")
        LongName(out, bytes);
    else if (shape == "long-line")
        LongLine(out, bytes);
    else if (shape == "long-numbers")
        LongNumbers(out, bytes);
    else if (shape == "many-steps")
        ManySteps(out, bytes);
    else if (shape == "grid")
        Grid(out, bytes);
    else {
        std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
        return 1;
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
