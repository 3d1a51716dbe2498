// The content of a message and what every content class answers.
//
// A content is an object of a class derived from TKMessageContent. On the
// wire and in the store it is named by its class's object name ("TK:TxtMsg")
// and carried as its body: compact UTF-8 JSON written by encode() and read
// back by decodeWithData(). Class-level answers (object name, storage flag,
// how to make an instance) are gathered in a TKContentClass, which is what
// the type registry (TKMessageMapper) keeps per object name.
//
// Storage flag bits (persistentFlag): bit 0 stores messages of the class in
// the local message store, bit 1 counts received ones as unread.
//
// Thread contract: a content object is a plain value; one thread at a time.
// TKContentClass values are immutable and shared freely.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/JsonFwd.h"

class TKMessageContent;

// Bytes of a body or of a recording; absent is std::nullopt.
using TKData = std::optional<std::string>;

inline constexpr std::uint32_t TKPersistentStore = 1;
inline constexpr std::uint32_t TKPersistentCount = 2;

// What a content class answers as a class.
struct TKContentClass {
    std::string className;
    std::optional<std::string> objectName;
    // Nothing when the class does not answer the storage flag.
    std::optional<std::uint32_t> persistentFlag;
    // Whether instances are filled from a body after construction.
    bool adoptsCoding = true;
    std::function<std::shared_ptr<TKMessageContent>()> create;
};

// The body and the object name of a content.
class TKMessageCoding {
public:
    virtual ~TKMessageCoding() = default;
    // The body; nothing when the content has none.
    virtual TKData encode() const = 0;
    // Fills the fields from a body (which may be absent).
    virtual void decodeWithData(const TKData& data) = 0;
};

// The storage flag is a class answer (TKContentClass::persistentFlag).
class TKMessagePersistentCompatible {
public:
    virtual ~TKMessagePersistentCompatible() = default;
};

// Declares the class answers of a content class; define them with
// TK_CONTENT_CLASS_DEFINE in the source.
#define TK_CONTENT_CLASS_DECLARE()                     \
    static std::optional<std::string> getObjectName(); \
    static std::uint32_t persistentFlag();             \
    static const TKContentClass& contentClass();       \
    const TKContentClass& klass() const override {     \
        return contentClass();                         \
    }

#define TK_CONTENT_CLASS_DEFINE(Class, objectNameValue, flagValue)                                 \
    std::optional<std::string> Class::getObjectName() {                                            \
        return objectNameValue;                                                                    \
    }                                                                                              \
    std::uint32_t Class::persistentFlag() {                                                        \
        return flagValue;                                                                          \
    }                                                                                              \
    const TKContentClass& Class::contentClass() {                                                  \
        static const TKContentClass value{                                                         \
            #Class, getObjectName(), persistentFlag(), true,                                       \
            [] { return std::static_pointer_cast<TKMessageContent>(std::make_shared<Class>()); }}; \
        return value;                                                                              \
    }

class TKMessageContent : public TKMessageCoding, public TKMessagePersistentCompatible {
public:
    virtual ~TKMessageContent() = default;

    // The class answers of this object's class.
    virtual const TKContentClass& klass() const { return contentClass(); }
    static std::optional<std::string> getObjectName() { return std::nullopt; }
    static std::uint32_t persistentFlag() { return TKPersistentStore | TKPersistentCount; }
    static const TKContentClass& contentClass();

    // No body of its own.
    TKData encode() const override { return std::nullopt; }
    // Keeps the bytes (or nothing) as rawJSONData.
    void decodeWithData(const TKData& data) override { rawJSONData = data; }

    // Shown by the server in a remote notification; travels beside the body.
    std::optional<std::string> pushContent;
    // The undecoded body, when the content does not read it.
    TKData rawJSONData;
};

// Base of the notification contents. It adds nothing itself; the
// notifications encode their fields in declaration order through
// encodeFields() and keep a body that is not a JSON object in rawJSONData.
class TKNotificationMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

protected:
    // The body of a notification: a JSON object with the present fields.
    TKData encodeFields() const;
    // Absent bytes change nothing; a body that is not a JSON object is kept
    // in rawJSONData; otherwise every field is read from its key.
    void decodeFields(const TKData& data);

    using Fields = std::vector<std::pair<const char*, std::optional<std::string>*>>;
    // The body keys and text fields in declaration order.
    virtual Fields textFields() { return {}; }
    // Fields that are not texts, written before the text fields.
    virtual void encodeLeadingFields(platform::Json& body) const {}
    virtual void decodeLeadingFields(const platform::Json& body) {}
};

// Markers of read and received receipts: no object name, no body, never
// registered.
class TKHasReadNotificationMessage : public TKNotificationMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
};

class TKHasReceivedNotificationMessage : public TKNotificationMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
};
