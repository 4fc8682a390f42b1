// Maker notes moved by a rewrite of a TIFF file. Most makers store their note as a directory whose values lie in
// the note itself but whose offsets count from the file's header, so the note breaks when it moves unless its
// offsets move with it.
#pragma once

#include <cstdint>
#include <span>

namespace qm::tiff {

// Makes the maker note read at file position From fit for being written at To: a directory whose values all lie
// in the note counting from the file's header has each value offset moved by To - From (and the footer of the
// note's original position, when it ends with one, set to To); a note whose offsets count from itself or from a
// TIFF header of its own, or that points at nothing, stays as it is. False, with the note unchanged, when the
// note cannot be told apart as either, or when a moved offset would not fit in 32 bits: the rewrite must
// refuse. With To equal to From nothing changes and the answer says whether the note may move at all.
bool MoveMakerNote(std::span<uint8_t> Note, int64_t From, int64_t To, bool LittleEndian);

} // namespace qm::tiff
