// The fontconfig file of the test fonts, for the targets that draw text.
#pragma once

namespace qm::fuzz {

const char* TestFontsConf();

} // namespace qm::fuzz
