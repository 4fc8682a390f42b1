// The only fuzz source compiled with the checkout's absolute path: the targets' own compile lines stay the same in
// every clone, so a clone elsewhere finds them in the compiler cache.
#include "fuzz/fonts_conf.h"

const char* qm::fuzz::TestFontsConf()
{
    return QM_FUZZ_FONTS_CONF;
}
