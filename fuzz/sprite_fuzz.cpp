// Sprite image files from the fuzzer: the first byte picks the kind (even: SVG, odd: PNG);
// the size the file declares is read, and a file that passes is drawn, small.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/sprite_image.h"
#include "fuzz/fuzz_common.h"

namespace {

// Drawn at most this many pixels a side: the drawing is what is tried, not its size.
constexpr float kDrawnSide = 48;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    // SDL makes some buffers once, on first use (the error text of a thread, the pixel
    // formats): made here, with a good and a bad file, they are not taken for a leak of
    // the first input that needs them.
    SDL_SetError("none");
    SDL_ClearError();
    const auto good = fuzzing::scratchFolder() / "warm.svg";
    std::ofstream(good) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";
    eng::SpriteImage image = eng::loadSpriteImage("warm", good, 1.0f);
    if (image.surface) SDL_FreeSurface(image.surface);
    std::ofstream(good) << "<svg width=\"8\" height=\"8\">";
    image = eng::loadSpriteImage("warm", good, 1.0f);
    if (image.surface) SDL_FreeSurface(image.surface);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto file = fuzzing::scratchFolder() / (data[0] % 2 ? "sprite.png" : "sprite.svg");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    auto declared = eng::readSpriteImageSize("fuzz", file);
    if (!declared) return 0;
    const float side = std::max(declared->x, declared->y);
    eng::SpriteImage image = eng::loadSpriteImage("fuzz", file, side > kDrawnSide ? kDrawnSide / side : 1.0f);
    if (image.surface) SDL_FreeSurface(image.surface);
    return 0;
}
