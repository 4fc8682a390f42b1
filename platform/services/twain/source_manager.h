// Our own source manager of the TWAIN acquisition protocol, version 1.9, answered in-process: one entry point with
// the protocol's arguments, whose sources are the scanner core's devices (one per SANE device, named by the SANE
// device name). It keeps the manager's states (2 loaded, 3 open) and hands calls addressed to a source to the
// open source, which keeps states 4 to 7. Records are the protocol's, passed as the bytes they occupy: an
// identity as its 156 bytes, a data argument as the bytes of its record. Every pointer field of a record (a
// container, a bitmap, a transfer buffer, an event's message) is the handle of a movable block.
#pragma once

#include <cstdint>
#include <span>

namespace qm::twain {

// DSM_Entry. Origin: the application's identity (the manager writes its Id at MSG_OPENDSM). Destination: empty
// for the manager's own operations, else the identity of an open source. The return code is TWRC_...; DAT_STATUS
// then gives the condition code of the last call, of the manager with no destination or of the source named.
uint16_t DSM_Entry(std::span<uint8_t> Origin, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
                   uint16_t MSG, std::span<uint8_t> Data);

// Whether the manager can be loaded. Off, every call fails as with no manager installed: the acquisition then
// finds nothing to load.
bool SourceManagerInstalled();
void SetSourceManagerInstalled(bool Installed);

// Closes every open source and the manager, as the end of the process would, and forgets the user's choice of
// default source.
void ResetSourceManager();

} // namespace qm::twain
