// Deliberate: the multi-image component, a folder of io/ with a rank of its own, casts to a view class.
void Use(TFixtureViewLink* Link)
{
    auto* view = dynamic_cast<TFixtureMView*>(Link);
}
