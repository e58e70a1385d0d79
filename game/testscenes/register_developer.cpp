// The developer behaviours' scene-file types and their fields.
//   Sorvane::test   "SkinnedMesh" (path of an object with a SkinnedMeshRenderer)
//   Sorvane::test2  "ragDrag" (1)
//   test3           "speed" (5), "ragDrag" (1)
//   atlas           "FaceTex", "HairTex", "SkinTex", "ClothTex" (texture names),
//                   "AtlasMaterial" (material name), "FaceMeshs", "HairMeshs", "SkinMeshs",
//                   "ClothMeshs" (paths of objects with a SkinnedMeshRenderer)
//   test0, navtest, Player, test, paintTest, FaceKeys: no fields
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "game/testscenes/developer_behaviours.h"

namespace testscenes {

namespace {

eng::TexturePtr readTexture(const eng::FieldReader& f, std::string_view field, eng::Render& render) {
  if (!f.has(field)) return nullptr;
  const std::string name = f.string(field);
  eng::TexturePtr t = render.findTexture(name);
  if (!t) f.fail(field, "names no texture of the render assets: '" + name + "'");
  return t;
}

template <class T>
void registerPlain(const char* name) {
  eng::registerComponent<T>(name, [](T&, const eng::FieldReader&) {});
}

}  // namespace

void registerDeveloperBehaviours() {
  eng::registerComponent<Sorvane::test>("Sorvane::test", [](Sorvane::test& b, const eng::FieldReader& f) {
    // Renderers on other objects are added in file order: looked up once all are built.
    if (eng::SceneObject* mesh = f.optionalObject("SkinnedMesh"))
      f.afterBuild([&b, mesh] {
        b.SkinnedMesh = mesh->getComponent<eng::SkinnedMeshRenderer>();
        if (!b.SkinnedMesh)
          eng::logWarning("Sorvane::test on '%s': SkinnedMesh '%s' has no SkinnedMeshRenderer; no faces",
                          b.object().path().c_str(), mesh->path().c_str());
      });
    f.afterBuild([&b] { b.awake(); });
  });
  eng::registerComponent<Sorvane::test2>("Sorvane::test2", [](Sorvane::test2& b, const eng::FieldReader& f) {
    b.ragDrag = f.number("ragDrag", 1.0f);
  });
  eng::registerComponent<test3>("test3", [](test3& b, const eng::FieldReader& f) {
    b.speed = f.number("speed", 5.0f);
    b.ragDrag = f.number("ragDrag", 1.0f);
  });
  eng::registerComponent<atlas>("atlas", [](atlas& b, const eng::FieldReader& f) {
    eng::Render& render = b.object().world().service<eng::Render>();
    b.FaceTex = readTexture(f, "FaceTex", render);
    b.HairTex = readTexture(f, "HairTex", render);
    b.SkinTex = readTexture(f, "SkinTex", render);
    b.ClothTex = readTexture(f, "ClothTex", render);
    if (f.has("AtlasMaterial")) {
      const std::string name = f.string("AtlasMaterial");
      b.AtlasMaterial = render.findMaterial(name);
      if (!b.AtlasMaterial) f.fail("AtlasMaterial", "names no material of the render assets: '" + name + "'");
    }
    // The renderers may sit on objects later in the file: read once every component is built.
    std::vector<std::pair<std::string, std::vector<eng::SceneObject*>>> groups;
    for (const char* field : {"FaceMeshs", "HairMeshs", "SkinMeshs", "ClothMeshs"}) groups.emplace_back(field, f.objects(field));
    f.afterBuild([&b, groups] {
      std::vector<eng::Ref<eng::SkinnedMeshRenderer>>* lists[] = {&b.FaceMeshs, &b.HairMeshs, &b.SkinMeshs, &b.ClothMeshs};
      for (size_t i = 0; i < groups.size(); ++i)
        for (eng::SceneObject* o : groups[i].second)
          if (auto* r = o->getComponent<eng::SkinnedMeshRenderer>())
            lists[i]->emplace_back(r);
          else
            throw eng::SceneLoadError("atlas on '" + b.object().path() + "': " + groups[i].first + " names '" +
                                      o->path() + "', which has no SkinnedMeshRenderer");
    });
  });
  registerPlain<test0>("test0");
  registerPlain<navtest>("navtest");
  registerPlain<Player>("Player");
  registerPlain<test>("test");
  registerPlain<paintTest>("paintTest");
  registerPlain<FaceKeys>("FaceKeys");
}

}  // namespace testscenes
