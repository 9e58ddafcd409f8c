#pragma once
// Builds scene objects from scene and template files (JSON). Everything is checked: an
// unknown key, component type or field, a malformed file or a reference that leads nowhere
// refuses the whole file with log lines naming the file, the object and the field.
//
// An object:
//   { "name": "hero", "active": true, "position": [0, -3], "rotation": 0, "scale": [1, 1],
//     "components": [ { "type": "Rigidbody", "mass": 1 } ],
//     "children": [ ... ] }
// A template instance: the template's object, then this entry's keys as a patch:
//   { "template": "GameUI", "name": "GameUI",
//     "set": { "MainScript": { "field": 1 } },               // fields of existing components
//     "overrides": { "panel/btnNext": { "active": false } } } // patches of descendants
// References: "@path" — first below the template or object being built, then from the
// file's root objects, then from the running world's root objects.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/types.h"

namespace eng {

class SceneLoader {
public:
    // Builds the objects of a scene document (not yet live). False (nothing built) on error.
    bool buildScene(const Json& doc, const std::string& label, std::vector<std::unique_ptr<GameObject>>& out);
    // Builds one object from assets/templates/NAME.json. Null on error (logged). A template
    // whose references all lead inside it is built from its file once and copied after.
    std::unique_ptr<GameObject> buildTemplate(const std::string& name);
    // Parses JSON text; logs "label: malformed JSON ..." and returns nothing on error.
    static std::optional<Json> parse(const std::string& text, const std::string& label);

private:
    const Json* templateDoc(const std::string& name);  // the cached document, null on error
    std::map<std::string, Json> templateCache_;
    // Built templates kept to copy; one with a reference into the running world is built
    // anew each time, since what the reference finds may have changed.
    struct Prototype {
        std::unique_ptr<GameObject> tree;
        int height = 0;  // objects from its root to its deepest leaf, both counted
    };
    std::map<std::string, Prototype> prototypes_;
    int worldReferences_ = 0;  // references resolved in the running world, ever
    std::vector<std::string> building_;  // templates being built, outermost first
    int objectDepth_ = 0;
};

}  // namespace eng
