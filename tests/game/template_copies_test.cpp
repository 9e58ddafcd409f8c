// A template is built from its file once; later instances are copies of that first build,
// which must be what the file builds for every template the game ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/log.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene_loader.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// What a scene file could say of an object: its place, its components and every field they
// write to scene data, and the same of its children.
Json treeAsData(const GameObject& g) {
    Json out = {{"name", g.name()},
                {"tag", g.tag()},
                {"active", g.activeSelf()},
                {"pose", {g.transform().localPosition().x, g.transform().localPosition().y,
                          g.transform().localRotation(), g.transform().localScale().x, g.transform().localScale().y}}};
    for (const auto& c : g.components()) {
        Json fields = {{"type", c->typeName()}, {"enabled", c->enabled()}};
        if (c->type())
            for (const FieldInfo& f : c->type()->fields)
                if (f.save) fields[f.name] = f.save(*c);
        out["components"].push_back(fields);
    }
    for (const auto& child : g.children()) out["children"].push_back(treeAsData(*child));
    return out;
}

}  // namespace

TEST(TemplateCopies, EveryShippedTemplateCopiedIsWhatItsFileBuilds) {
    log::setEcho(false);
    for (const auto& entry : fs::directory_iterator(fs::path(ZEPHLUME_SOURCE_ASSETS) / "templates")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        Runtime rt;  // finds the shipped assets
        SceneLoader loader;
        auto fromFile = loader.buildTemplate(name);
        auto copied = loader.buildTemplate(name);
        ASSERT_TRUE(fromFile && copied);
        EXPECT_EQ(treeAsData(*copied).dump(1), treeAsData(*fromFile).dump(1));
    }
}

