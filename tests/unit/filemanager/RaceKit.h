#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TemporaryFolder.h"

// Shared by the removal and the walk tests: a tree in which "tree/swap" is the folder that a
// second thread keeps replacing with a link to "outside", and a descriptor cap for deep trees.
namespace racekit {

// Builds tree/ (with tree/swap, deeper than the walk's descriptor cap) and outside/, which
// holds what tree/swap holds and a few names found only there.
void buildTrees(const testsupport::TemporaryFolder& temp);
// Names that only outside/ holds.
std::vector<std::string> outsideOnlyNames();
// Runs body while another thread swaps tree/swap for a link to outside/ and back, in a loop
// that ends when body returns.
void whileSwapping(const testsupport::TemporaryFolder& temp, const std::function<void()>& body);
// Runs body with the soft descriptor limit a few dozen above the descriptors already open.
void withFewDescriptors(const std::function<void()>& body);

}  // namespace racekit
