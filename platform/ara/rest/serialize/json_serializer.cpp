/*
 * Converts JSON text to an object graph and back. Deserialize drives nlohmann's SAX parser into
 * GraphBuilder, which makes each node from the serializer's allocator and attaches it to the
 * innermost open container. GraphBuilder refuses a root that is not an object, nesting beyond
 * kMaxDepth, numbers out of range, binary values and repeated names. A refusal stops the parse,
 * and the recorded reason, limit and duplicate flag pick the exception Deserialize throws.
 * Serialize walks the graph recursively through Writer, which appends compact JSON straight into
 * one string and uses nlohmann's serializer only for escaped strings and for numbers.
 */
#include "ara/rest/serialize/json_serializer.h"

#include "ara/rest/exceptions.h"
#include "ara/rest/ogm/array.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ara {
namespace rest {
namespace serialize {
namespace {

using Json = nlohmann::json;
using Limit = LimitException::Limit;

// Builds the graph from nlohmann's SAX events. The parser itself keeps its
// nesting on a heap stack, so deep input costs no recursion; the depth check
// here bounds the memory as well.
class GraphBuilder final : public nlohmann::json_sax<Json> {
public:
    // The allocator is not owned. Deserialize has already checked that it is not null.
    explicit GraphBuilder(Allocator* allocator) : m_allocator(allocator) {}

    // Scalar events go straight to Add. Before the root object exists, Put has no open container
    // and fails, so a top-level scalar such as 42 is refused.
    bool null() override { return Add(Make<ogm::Null>()); }
    bool boolean(bool value) override { return Add(Make<ogm::Bool>(value)); }
    bool number_integer(number_integer_t value) override { return Add(Make<ogm::Int>(value)); }
    // Only values up to INT64_MAX become an Int. For example, 9223372036854775807 is accepted,
    // while 9223372036854775808 is refused under the number limit.
    bool number_unsigned(number_unsigned_t value) override {
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return Fail("integer outside the signed 64-bit range", Limit::kNumber);
        }
        return Add(Make<ogm::Int>(static_cast<std::int64_t>(value)));
    }
    bool number_float(number_float_t value, const string_t& text) override {
        // The lexer hands integers that fit no 64-bit type over as floats.
        if (text.find_first_of(".eE") == string_t::npos) {
            // The token 18446744073709551616 has no '.', 'e' or 'E', so it is refused as an
            // integer even though a double could hold it. The token 1.5e3 becomes Real 1500.
            return Fail("integer outside the signed 64-bit range", Limit::kNumber);
        }
        // JSON has no token for infinity or NaN. A non-finite result is refused under the number
        // limit and is never stored as a Real.
        if (!std::isfinite(value)) {
            return Fail("number outside the double range", Limit::kNumber);
        }
        return Add(Make<ogm::Real>(value));
    }
    // nlohmann passes the string by mutable reference, so it is moved into the node without a
    // copy.
    bool string(string_t& value) override { return Add(Make<ogm::String>(std::move(value))); }
    bool binary(binary_t&) override { return Fail("binary value"); }

    // The first object becomes the root. It is pushed directly rather than through Put, because no
    // container exists to hold it. Its stack entry counts toward the depth limit that Open checks.
    bool start_object(std::size_t) override {
        if (!m_root) {
            m_root = Make<ogm::Object>();
            m_open.push_back(m_root.get());
            m_names.emplace_back();
            return true;
        }
        return Open(Make<ogm::Object>());
    }
    bool key(string_t& name) override {
        // Readers differ on which of the two values counts: none is taken.
        if (!m_names.back().insert(name).second) {
            Fail("an object names a field twice");
            m_duplicate_name = true;
            return false;
        }
        m_key = std::move(name);
        return true;
    }
    // Pops the container and its name set together, which keeps m_open and m_names the same
    // length. Closing the root leaves m_open empty while m_root still owns the graph.
    bool end_object() override {
        Close();
        return true;
    }
    // A top-level array is refused before any node is made.
    bool start_array(std::size_t) override {
        if (!m_root) {
            return Fail("the text is no JSON object");
        }
        return Open(Make<ogm::Array>());
    }
    bool end_array() override {
        Close();
        return true;
    }
    // Fail returns false, which stops the parse. Syntax errors carry no limit, so Deserialize
    // reports them as InvalidArgumentException.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // 406: a number beyond the double range ("number overflow").
        constexpr int kNumberOverflow = 406;
        return Fail(error.what(), error.id == kNumberOverflow ? std::optional<Limit>(Limit::kNumber) : std::nullopt);
    }

    // After this call the builder no longer owns the graph. The raw pointers in m_open point into
    // that graph and are not used afterwards.
    Pointer<ogm::Object> TakeRoot() noexcept { return std::move(m_root); }
    const std::string& Error() const noexcept { return m_error; }
    std::optional<Limit> ReachedLimit() const noexcept { return m_limit; }
    bool NamedTwice() const noexcept { return m_duplicate_name; }

private:
    template <typename T, typename... Args>
    Pointer<T> Make(Args&&... args) {
        Pointer<T> node = MakePointer<T>(m_allocator, std::forward<Args>(args)...);
        if (!node) {
            throw std::bad_alloc();
        }
        return node;
    }

    // Each call overwrites both the reason and the limit. Any false return ends the parse, so the
    // stored values describe the refusal that stopped it.
    bool Fail(const char* reason, std::optional<Limit> limit = std::nullopt) {
        m_error = reason;
        m_limit = limit;
        return false;
    }

    // Places value in the innermost open container.
    template <typename T>
    bool Put(Pointer<T> value) {
        // The stack is empty before the root object opens and after it closes.
        if (m_open.empty()) {
            return Fail("the text is no JSON object");
        }
        // Only Object and Array nodes are ever pushed, so the else branch always sees an Array. An
        // object gets the pending name in m_key, and moving it out leaves m_key to be refilled by
        // the next key event.
        ogm::Value* container = m_open.back();
        if (auto* object = container->As<ogm::Object>()) {
            object->AddField(std::move(m_key), std::move(value));
        } else {
            container->As<ogm::Array>()->Append(std::move(value));
        }
        return true;
    }

    template <typename T>
    bool Add(Pointer<T> value) {
        return Put(std::move(value));
    }

    template <typename T>
    bool Open(Pointer<T> container) {
        // m_open includes the root. Open fails once 32 containers are already open, so the root
        // plus 31 nested containers are accepted and the 33rd level is refused.
        if (m_open.size() >= JSONSerializer::kMaxDepth) {
            return Fail("nesting deeper than 32 levels", Limit::kDepth);
        }
        // The address is taken before ownership moves into the parent, and the node itself stays
        // where it is.
        ogm::Value* raw = container.get();
        if (!Put(std::move(container))) {
            return false;
        }
        // The container is pushed only after Put succeeds, so a refused container never becomes
        // the target of later values.
        m_open.push_back(raw);
        m_names.emplace_back();
        return true;
    }

    void Close() {
        m_open.pop_back();
        m_names.pop_back();
    }

    Allocator* m_allocator;
    Pointer<ogm::Object> m_root;
    // Non-owning stack of the open containers, innermost last. It stays parallel to m_names.
    std::vector<ogm::Value*> m_open;
    // The names met so far in each open container (none in an array).
    std::vector<std::unordered_set<std::string>> m_names;
    std::string m_key;
    std::string m_error;
    std::optional<Limit> m_limit;
    bool m_duplicate_name{false};
};

// Writes compact JSON. Strings and numbers go through nlohmann's own
// serializer (escaping, UTF-8 replacement, shortest round-trip reals); one
// scalar holder of each kind is reused so that no value is copied into a
// json tree.
class Writer {
public:
    // The serializer writes through an output adapter into the same string as the direct appends,
    // so both outputs interleave in call order. The replace handler turns bytes that are not UTF-8
    // into U+FFFD. The three holders are created once with their json type and reused for every
    // value.
    explicit Writer(std::string& out)
        : m_out(out),
          m_json(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                 nlohmann::json::error_handler_t::replace),
          m_text(Json::value_t::string),
          m_int(Json::value_t::number_integer),
          m_real(Json::value_t::number_float) {}

    // Recurses once per nesting level of the graph, and Serialize applies no depth limit.
    void Write(const ogm::Value& value) {
        switch (value.GetKind()) {
            case ogm::Value::Kind::kNull:
                m_out.append("null");
                break;
            case ogm::Value::Kind::kBool:
                m_out.append(value.As<ogm::Bool>()->GetValue() ? "true" : "false");
                break;
            case ogm::Value::Kind::kInt:
                // get_ref overwrites the number inside the reused holder, so no json value is
                // built per node.
                m_int.get_ref<Json::number_integer_t&>() = value.As<ogm::Int>()->GetValue();
                m_json.dump(m_int, false, false, 0);
                break;
            case ogm::Value::Kind::kReal:
                m_real.get_ref<Json::number_float_t&>() = value.As<ogm::Real>()->GetValue();
                m_json.dump(m_real, false, false, 0);
                break;
            case ogm::Value::Kind::kString:
                WriteText(value.As<ogm::String>()->GetValue());
                break;
            case ogm::Value::Kind::kArray:
                WriteArray(*value.As<ogm::Array>());
                break;
            case ogm::Value::Kind::kObject:
                WriteObject(*value.As<ogm::Object>());
                break;
        }
    }

private:
    // For example, abc is appended directly between quotes, while a"b is copied into m_text and
    // written by nlohmann as "a\"b".
    void WriteText(const std::string& text) {
        if (IsPlain(text)) {
            m_out.push_back('"');
            m_out.append(text);
            m_out.push_back('"');
            return;
        }
        m_text.get_ref<Json::string_t&>() = text;
        m_json.dump(m_text, false, false, 0);
    }

    // Printable ASCII but quote and backslash is written as it stands: most
    // names, ids and URIs, so they skip the escaping serializer.
    static bool IsPlain(const std::string& text) {
        // Where char is signed, bytes of 0x80 and above are negative and fail the first test.
        // Where it is unsigned, they fail the second. Either way, non-ASCII text takes the
        // escaping path.
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\'; });
    }

    // A comma goes before every element except the first.
    void WriteArray(const ogm::Array& array) {
        m_out.push_back('[');
        bool first = true;
        for (const Pointer<ogm::Value>& item : array.GetValues()) {
            if (!first) {
                m_out.push_back(',');
            }
            first = false;
            Write(*item);
        }
        m_out.push_back(']');
    }

    // Names are escaped by the same path as string values. Repeated names, which Object allows,
    // are written as they stand.
    void WriteObject(const ogm::Object& object) {
        m_out.push_back('{');
        bool first = true;
        for (const ogm::Field& field : object.GetFields()) {
            if (!first) {
                m_out.push_back(',');
            }
            first = false;
            WriteText(field.GetName());
            m_out.push_back(':');
            Write(field.GetValue());
        }
        m_out.push_back('}');
    }

    std::string& m_out;
    nlohmann::detail::serializer<Json> m_json;
    Json m_text;
    Json m_int;
    Json m_real;
};

}  // namespace

Pointer<ogm::Object> JSONSerializer::Deserialize(std::string_view text) const {
    // Checked before parsing so that GraphBuilder can rely on the allocator.
    if (m_allocator == nullptr) {
        throw LogicException("Adapter has no allocator");
    }
    GraphBuilder builder(m_allocator);
    // The pointer range limits parsing to exactly the view, so the text need not end in NUL. The
    // call returns false both on a syntax error and when a callback refuses.
    const bool parsed = Json::sax_parse(text.data(), text.data() + text.size(), &builder);
    if (!parsed) {
        const std::string what = "JSON text refused: " + builder.Error();
        // A limit takes precedence over a duplicate name. Any other refusal becomes a plain
        // InvalidArgumentException.
        if (const auto limit = builder.ReachedLimit()) {
            throw LimitException(*limit, what);
        }
        if (builder.NamedTwice()) {
            throw DuplicateNameException(what);
        }
        throw InvalidArgumentException(what);
    }
    Pointer<ogm::Object> root = builder.TakeRoot();
    // Even after a successful parse, the absence of a root is refused with the same message as a
    // non-object root.
    if (!root) {
        throw InvalidArgumentException("JSON text refused: the text is no JSON object");
    }
    return root;
}

std::string JSONSerializer::Serialize(const ogm::Value& value) const {
    std::string out;
    // The Writer is a temporary that appends into out. No allocator is used when writing.
    Writer(out).Write(value);
    return out;
}

}  // namespace serialize
}  // namespace rest
}  // namespace ara
