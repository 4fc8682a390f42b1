// A source of another folder: its batches never hold the widgets' sources, so its kShared meets none of theirs.
namespace {
constexpr int kShared = 3;
} // namespace

int Gadget()
{
    return kShared;
}
