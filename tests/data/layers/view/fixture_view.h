// Allowed: the view classes the cast rule knows of; a forward declaration names no class of the views.
class TIoOwn;
class TFixtureView : public TFixtureViewLink
{
};
struct TFixtureMView : TFixtureView {
};
