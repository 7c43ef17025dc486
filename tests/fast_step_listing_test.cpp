// The fast step's x87 listings against the plain step's full step: each listing is run on a
// symbolic x87 stack, and what it stores as X and Y must be the very operations of
// scheme::FullStep, up to the exact power-of-two scalings and the commuted operands the
// listing's comments claim.
#include "model/fast_step.h"

#ifdef VDP_FAST_STEP

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/scheme.h"
#include "model/x87_full_step.h"

namespace {

// A value as the operations that made it: 2^e · K^k · core. A rounding commutes with an exact
// scaling by a power of two, so the scale stands apart; K counts in it only where K = ±2^k.
// Commutative operands are sorted, so a·b and b·a read the same.
struct Sym {
  int e = 0, k = 0;
  std::string core = "1";

  Sym() = default;
  Sym(int n) {  // NOLINT: the scheme's integer constants
    while (n % 2 == 0) n /= 2, ++e;
    core = std::to_string(n);
  }
  static Sym Leaf(const std::string& name) {
    Sym s;
    s.core = name;
    return s;
  }
  bool SameScale(const Sym& o) const { return e == o.e && k == o.k; }
  std::string Text() const {
    if (e == 0 && k == 0) return core;
    return "2^" + std::to_string(e) + "*K^" + std::to_string(k) + "*" + core;
  }
};

std::string Sorted(const std::string& a, const char* op, const std::string& b) {
  return a < b ? "(" + a + op + b + ")" : "(" + b + op + a + ")";
}

Sym operator*(const Sym& a, const Sym& b) {
  Sym r;
  r.e = a.e + b.e;
  r.k = a.k + b.k;
  r.core = a.core == "1" ? b.core : b.core == "1" ? a.core : Sorted(a.core, "*", b.core);
  return r;
}

Sym operator/(const Sym& a, const Sym& b) {
  Sym r = a;
  r.e -= b.e;
  r.k -= b.k;
  if (b.core != "1") r.core = "(" + a.core + "/" + b.core + ")";
  return r;
}

// A sum of two values of one scale is that scale times their rounded sum.
Sym operator+(const Sym& a, const Sym& b) {
  if (!a.SameScale(b)) return Sym::Leaf(Sorted(a.Text(), "+", b.Text()));
  Sym r = a;
  if (a.core == b.core)
    ++r.e;
  else
    r.core = Sorted(a.core, "+", b.core);
  return r;
}

Sym operator-(const Sym& a, const Sym& b) {
  if (!a.SameScale(b)) return Sym::Leaf("(" + a.Text() + "-" + b.Text() + ")");
  Sym r = a;
  r.core = "(" + a.core + "-" + b.core + ")";
  return r;
}

// X and Y as the plain step computes them, in symbols.
struct Step {
  std::string x, y;
};

Step PlainStep(const Sym& K) {
  const Sym X = Sym::Leaf("X"), Y = Sym::Leaf("Y"), h = Sym::Leaf("h");
  const Sym x = scheme::FullStep(scheme::RhsX{}, Y, X, h);
  const Sym y = scheme::FullStep(scheme::RhsY<Sym>{K}, x, Y, h);
  return {x.Text(), y.Text()};
}

// Runs an asm listing on a symbolic x87 stack. memory gives the value of each named operand
// read, and collects those written.
class Machine {
 public:
  explicit Machine(std::map<std::string, Sym> memory) : memory_(std::move(memory)) {}

  // Runs every line; returns a description of the first one it cannot take, or "".
  std::string Run(const std::string& listing) {
    std::string text = listing;
    for (std::size_t at; (at = text.find("%%")) != std::string::npos;) text.erase(at, 1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      while (!line.empty() && (line.back() == '\t' || line.back() == ' ')) line.pop_back();
      if (line.empty()) continue;
      const std::string error = Execute(line);
      if (!error.empty()) return line + ": " + error;
    }
    if (!stack_.empty()) return "the listing leaves " + std::to_string(stack_.size()) + " values on the stack";
    return "";
  }
  const std::map<std::string, Sym>& Memory() const { return memory_; }

 private:
  std::map<std::string, Sym> memory_;
  std::vector<Sym> stack_;  // top last

  Sym& St(int i) { return stack_[stack_.size() - 1 - i]; }

  // "%st" is 0, "%st(i)" is i; -1 for anything else.
  static int Register(const std::string& operand) {
    if (operand == "%st") return 0;
    if (operand.size() == 6 && operand.compare(0, 4, "%st(") == 0 && operand[5] == ')') return operand[4] - '0';
    return -1;
  }
  // "%[name]" is name.
  static std::string Name(const std::string& operand) {
    if (operand.size() > 3 && operand.compare(0, 2, "%[") == 0 && operand.back() == ']')
      return operand.substr(2, operand.size() - 3);
    return "";
  }

  static Sym Apply(const std::string& op, const Sym& a, const Sym& b) {
    if (op == "add") return a + b;
    if (op == "mul") return a * b;
    if (op == "sub") return a - b;
    if (op == "subr") return b - a;
    if (op == "div") return a / b;
    return b / a;  // divr
  }

  std::string Execute(const std::string& line) {
    std::istringstream in(line);
    std::string mnemonic, rest, first, second;
    in >> mnemonic;
    std::getline(in, rest);
    const std::size_t comma = rest.find(',');
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    first = trim(rest.substr(0, comma));
    if (comma != std::string::npos) second = trim(rest.substr(comma + 1));
    const int r1 = Register(first), r2 = Register(second);
    const std::string name = Name(first);
    const int depth = static_cast<int>(stack_.size());
    auto readable = [&](int i) { return i >= 0 && i < depth; };

    if (mnemonic == "fldt" || mnemonic == "fldl" || mnemonic == "flds") {
      if (!memory_.count(name)) return "no such operand";
      if (depth == 8) return "the stack overflows";
      stack_.push_back(memory_.at(name));
      return "";
    }
    if (mnemonic == "fld") {
      if (!readable(r1) || depth == 8) return "bad register or full stack";
      stack_.push_back(St(r1));
      return "";
    }
    if (mnemonic == "fxch") {
      if (!readable(r1) || depth == 0) return "bad register";
      std::swap(St(0), St(r1));
      return "";
    }
    if (mnemonic == "fstl" || mnemonic == "fstpt" || mnemonic == "fsts") {
      if (name.empty() || depth == 0) return "bad operand";
      memory_[name] = St(0);
      if (mnemonic == "fstpt") stack_.pop_back();
      return "";
    }
    if (mnemonic == "fstp") {
      if (!readable(r1) || depth == 0) return "bad register";
      St(r1) = St(0);
      stack_.pop_back();
      return "";
    }
    // Arithmetic: f<op> with a memory operand (size suffix s or l), f<op> %st(i), %st,
    // and f<op>p %st, %st(i) for the commutative add and mul.
    static const char* const kOps[] = {"subr", "divr", "add", "mul", "sub", "div"};
    for (const char* op : kOps) {
      const std::string base = std::string("f") + op;
      if (mnemonic.compare(0, base.size(), base) != 0) continue;
      const std::string suffix = mnemonic.substr(base.size());
      if ((suffix == "s" || suffix == "l") && !name.empty()) {
        if (!memory_.count(name) || depth == 0) return "no such operand";
        St(0) = Apply(op, St(0), memory_.at(name));
        return "";
      }
      if (suffix.empty() && readable(r1) && r2 == 0) {
        St(0) = Apply(op, St(0), St(r1));
        return "";
      }
      if (suffix == "p" && (base == "fadd" || base == "fmul") && r1 == 0 && readable(r2) && r2 > 0) {
        St(r2) = Apply(op, St(r2), St(0));
        stack_.pop_back();
        return "";
      }
      return "operands not understood";
    }
    return "instruction not understood";
  }
};

// The operands of a listing: the Reals X, Y, h, K and the float constants.
std::map<std::string, Sym> Operands(const std::string& kName, const Sym& K) {
  return {
      {"X", Sym::Leaf("X")}, {"Y", Sym::Leaf("Y")}, {"h", Sym::Leaf("h")}, {kName, K},      {"kHalf", Sym(1) / Sym(2)},
      {"kOne", Sym(1)},      {"kTwo", Sym(2)},      {"kFour", Sym(4)},     {"kSix", Sym(6)}};
}

void ExpectPlainStep(const char* listing, const std::string& kName, const Sym& K) {
  Machine machine(Operands(kName, K));
  ASSERT_EQ(machine.Run(listing), "");
  const auto& memory = machine.Memory();
  ASSERT_TRUE(memory.count("outX") && memory.count("outY") && memory.count("xd") && memory.count("yd"));
  const Step plain = PlainStep(K);
  EXPECT_EQ(memory.at("outX").Text(), plain.x);
  EXPECT_EQ(memory.at("outY").Text(), plain.y);
  // The trial starts from the X and Y given, rounded to double.
  EXPECT_EQ(memory.at("xd").Text(), "X");
  EXPECT_EQ(memory.at("yd").Text(), "Y");
}

}  // namespace

TEST(FastStepListing, GeneralKGivesThePlainStep) {
  ExpectPlainStep(X87_FULL_STEP("fldt"), "K", Sym::Leaf("K"));
  ExpectPlainStep(X87_FULL_STEP("fldl"), "K", Sym::Leaf("K"));
}

// With K = ±2^k, K·b is exact and may be regrouped: K joins the scale.
TEST(FastStepListing, PowerOfTwoKGivesThePlainStep) {
  Sym K;
  K.k = 1;
  ExpectPlainStep(X87_FULL_STEP_POWER_OF_TWO_K, "Kd", K);
}

// The symbolic run tells apart what the listings must not confuse.
TEST(FastStepListing, SymbolsKeepRoundingsApart) {
  const Sym a = Sym::Leaf("a"), b = Sym::Leaf("b"), c = Sym::Leaf("c");
  EXPECT_EQ((a * b).Text(), (b * a).Text());
  EXPECT_EQ((4 * (a * b)).Text(), (a * (b * 4)).Text());
  EXPECT_NE(((a * b) * c).Text(), (a * (b * c)).Text());
  EXPECT_NE((a - b).Text(), (b - a).Text());
  EXPECT_NE(((a + b) + c).Text(), (a + (b + c)).Text());
  EXPECT_NE((2 * a + b).Text(), (2 * (a + b)).Text());
  EXPECT_EQ((2 * a + 2 * b).Text(), (2 * (a + b)).Text());
  EXPECT_NE((a / 6).Text(), (a * Sym(6)).Text());
}

#endif
