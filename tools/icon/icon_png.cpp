// Draws the game's icon (an SVG) as PNG files of the given sizes, for the desktop's icon
// theme: icon_png ICON.svg OUT_FOLDER SIZE... writes OUT_FOLDER/SIZExSIZE/apps/zephlume.png.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon_png ICON.svg OUT_FOLDER SIZE...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        SDL_RWops* rw = SDL_RWFromFile(argv[1], "rb");
        SDL_Surface* image = rw ? IMG_LoadSizedSVG_RW(rw, size, size) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!image) {
            std::fprintf(stderr, "icon_png: cannot draw %s: %s\n", argv[1], IMG_GetError());
            return 1;
        }
        const std::string folder = std::string(argv[2]) + "/" + argv[i] + "x" + argv[i] + "/apps";
        std::filesystem::create_directories(folder);
        const std::string out = folder + "/zephlume.png";
        const int saved = IMG_SavePNG(image, out.c_str());
        SDL_FreeSurface(image);
        if (saved != 0) {
            std::fprintf(stderr, "icon_png: cannot write %s: %s\n", out.c_str(), IMG_GetError());
            return 1;
        }
    }
    return 0;
}
