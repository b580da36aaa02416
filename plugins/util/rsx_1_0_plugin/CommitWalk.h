// The commit of what the host wrote, run at Save before the root adapter
// writes the file: the walk from the roots down through their groups,
// channels and local columns creates the groups and channels the adapters
// do not have yet, in the order of their positions, and gives every
// instance its final id, which hands its cached values to the adapters.
#pragma once

namespace rsx_1_0 {

class GlobalObj;
class InstElem;

void CommitInstances(GlobalObj& model);

// Turns a local column whose values are given by generation parameters
// (implicit_linear, implicit_constant) into an explicit one: the values are
// expanded into its value sequence (a new double_sequence when it has none)
// for the rows of its submatrix. raw_linear passes only with the parameters
// 0 and 1 (else 65); everything else is left alone.
void NormaliseLocalColumn(GlobalObj& model, InstElem& column);

}  // namespace rsx_1_0
