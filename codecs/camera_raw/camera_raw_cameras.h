// What identification knows of each camera once the container has named it: the sizes cameras write without a
// header, the camera table that turns a maker and model (or a Canon's stored width) into the sensor's layout,
// levels, balance, colour matrix and loader, the tests that tell variants sharing one name apart, and the colour
// matrices the rows set. The rows and the source of their numbers are listed in camera_raw_cameras.txt.
#pragma once

#include "codecs/camera_raw/camera_raw_internal.h"

namespace qm::camera_raw {

// A file with no header the containers know: when the stream's size is one a camera writes, Make and Model are
// set to that camera's; otherwise nothing changes (and the file stays unrecognised).
void identify_by_file_size(TCVRawState& State);

// Applies the first row of the camera table whose key matches the identified file, over the maker defaults. A
// camera that no row names keeps the defaults; a row may also clear the loader, which refuses the file.
void apply_camera_table(TCVRawState& State);

// Tests that look at the file's data to tell cameras of one name or size apart.
// The Nikon sensor data is compressed (compression 34713; the D100 also writes uncompressed data under it).
bool nikon_compressed_test(TCVRawState& State);
// An E990 rather than an E995: the sample bytes at a fixed place cluster on a few values.
bool e990_test(TCVRawState& State);
// An E2100 rather than an E2500: the bits its packing leaves set in every group of 12 bytes are set.
bool e2100_test(TCVRawState& State);
// A DiMAGE Z2 rather than an E4300 of the same size: the Z2 writes data into the file's last 424 bytes.
bool z2_test(TCVRawState& State);

// Colour matrices from the sensor's channels to red, green and blue. Each fills Matrix and sets UseMatrix.
// Four complementary filters (green, magenta, yellow, cyan): computed so that equal channels give grey.
void cmyg_matrix(TCVRawState& State);
// A three-layer sensor's, each row scaled by that colour's multiplier (set Multipliers first).
void foveon_matrix(TCVRawState& State);
void e950_matrix(TCVRawState& State);
void f828_matrix(TCVRawState& State);
// The DC20's, blended by Weight with a plain separation of its four channels.
void dc20_matrix(TCVRawState& State, float Weight);

} // namespace qm::camera_raw
