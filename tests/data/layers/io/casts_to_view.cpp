// Deliberate: io/ casts to view classes, plainly and to a constant one.
void Use(TFixtureViewLink* Link)
{
    auto* view = dynamic_cast<TFixtureMView*>(Link);
    auto* same = static_cast<const TFixtureView*>(view);
}
