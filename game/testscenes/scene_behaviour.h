#pragma once
// The behaviours of the small test and demonstration scenes (the rigs, faces, poses, crowd, car,
// ship ...). They live apart from the school: none of them reads or writes Main or a Character.
// Each lists its own fields for the snapshot of a scene other than the school.
#include <nlohmann/json.hpp>

#include "engine/core/behaviour.h"

namespace testscenes {

class SceneBehaviour : public eng::Behaviour {
 public:
  // Writes this behaviour's fields by their code names: numbers, flags, texts, vectors as
  // arrays, object references as paths (null when unset).
  virtual void writeFields(nlohmann::ordered_json& fields) const = 0;
};

}  // namespace testscenes
