// A source that uses std::string and leaves out <string>: it compiles only after a neighbour that includes it.
std::string WidgetGreeting()
{
    return "hello";
}
