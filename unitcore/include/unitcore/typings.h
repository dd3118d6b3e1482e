// The typings of a design's models: every instance reached from the roots
// (the models no reference names), grouped by the types its signals take in
// that instance. Model generation builds one model per typing; a caller
// that needs one set of types for all instances of a model finds here
// whether they have it.
#pragma once

#include <string>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/typeinferpass.h"

namespace unitcore {
namespace modelgen {

// One distinct typing of a design model: the CModel's name and the chains
// of the instances that take it.
struct Typing {
    const fsdk::Model* model;
    std::string name;
    std::vector<fsdk::RefChain> chains;
};
// The typings of every model reached from the roots (the models no
// reference names, with the empty chain), in the order they are met: two
// instances share one when every port and wire they build, their
// references' instances included, has the same type in both.
std::vector<Typing> findTypings(const fsdk::Design& design, fsdk::GlobalTypePass& types);

}  // namespace modelgen
}  // namespace unitcore
