// The processing component's picture cipher: the picture and its alpha channel, with a key or a password.
#include "processing/component/corvane_proc.h"
#include "processing/effects/encryption.h"

bool TCorvaneProc::CipherPicture(std::span<const uint8_t> Key, bool Encipher)
{
    // A short key would be read past its end; it changes nothing.
    if (Key.size() < kCipherKeyBytes || !MakeConsistentBitmap({}))
        return false;
    SaveUndoIfAuto(Encipher ? "Encrypt" : "Decrypt");
    const TCipherKey key = CVCipherKeyOf(Key.first<kCipherKeyBytes>());
    const auto run = Encipher ? &CVEncipherBitmap : &CVDecipherBitmap;
    run(*Target(), key.data(), OnProgress, this);
    if (Target()->GetHasAlphaChannel())
        run(*Target()->GetAlphaChannel(), key.data(), OnProgress, this);
    Update();
    DoFinishWork();
    return true;
}

void TCorvaneProc::Encrypt(std::span<const uint8_t> Key)
{
    AsOneCall([&] { CipherPicture(Key, true); });
}

void TCorvaneProc::Decrypt(std::span<const uint8_t> Key)
{
    AsOneCall([&] { CipherPicture(Key, false); });
}

void TCorvaneProc::Encrypt(const std::string& Password)
{
    AsOneCall([&] { Encrypt(CVPasswordKey(Password)); });
}

void TCorvaneProc::Decrypt(const std::string& Password)
{
    AsOneCall([&] { Decrypt(CVPasswordKey(Password)); });
}
