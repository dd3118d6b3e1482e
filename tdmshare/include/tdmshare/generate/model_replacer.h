// Model replacement: the folded subsystem's model becomes the generated
// machine. The model is emptied and filled with a copy of the machine's
// blocks and wires, connected the same way; the model object itself stays,
// with its name, its attributes and every block that instantiates it, so
// the surrounding design needs no change. The machine's model is not
// changed.
#pragma once

namespace fsdk {
class Model;
}

namespace folder {

class ModelReplacer {
public:
    void replaceModel(fsdk::Model& target, const fsdk::Model& source) const;
};

}  // namespace folder
