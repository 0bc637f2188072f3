#pragma once

#include <string>
#include <vector>

// The bridge between scripts and the platform's Java side. Scripts send messages to Java
// and name the global functions that listen for Java's messages back. This desktop
// build has no Java side: sent messages are logged and kept, synchronous ones are
// answered with an empty string, and deliverNativeMessage plays the Java side calling
// back. Main thread only.
class NDKHelper {
public:
    // A message a script sent, as the Java side would receive it.
    struct Message {
        std::string method;
        std::string params;
    };

    static void sendMessageToNative(const char* method, const char* params);
    static std::string sendMessageToNativeSync(const char* method, const char* params);

    // Makes the script global function called name the listener for messages of that
    // name. The function is referenced as a script handler when this is called; a later
    // listen under the same name releases the earlier handler first. Nothing is
    // registered when the global is no function.
    static void listenNativeMessage(const char* name);

    // Releases every listener's script handler and empties the callback list (restart).
    static void reset();

    // The Java side calling back: calls the listener of name with params as its one
    // argument. Returns false when nothing listens under name.
    static bool deliverNativeMessage(const std::string& name, const std::string& params);

    // What scripts sent since the last clearSentMessages (desktop only).
    static const std::vector<Message>& sentMessages();
    static void clearSentMessages();
    static std::size_t listenerCount();
};
