// Writes every generated PNG kind of the converter's tests into a folder, as fuzz seeds.
// Usage: write_png_seeds FOLDER

#include "png_kinds.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_png_seeds FOLDER\n");
        return 2;
    }
    const auto kinds = pngkinds::AllKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::vector<std::uint8_t> bytes = pngkinds::Write(kinds[i]);
        const std::string path = std::string(argv[1]) + "/kind-" + std::to_string(i) + ".png";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "write_png_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
