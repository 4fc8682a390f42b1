// Allowed: io/ casts to its own classes and to classes of lower layers; a class the views only forward-declare is
// none of theirs.
void Use(TObject* Object)
{
    auto* link = dynamic_cast<TFixtureViewLink*>(Object);
    auto* own = static_cast<TIoOwn*>(Object);
}
