// POKE, CALL CODE and the machine queries: memory, ports, the equipment word,
// variable slot addresses, keys and the kernel's own state.
#include "kernel/core/dispatch.h"
#include "kernel/core/machine_code.h"
#include "kernel/platform/bios.h"
#include "tests/unit/dos/services_fixture.h"

namespace qv {
void opReadPort(Kernel& k);  // kernel/expr/system_queries.cpp
}  // namespace qv

namespace qv::test {
namespace {

// The code is spliced into a string literal of the assembled program, so callers write a doubled
// backslash and the assembler turns each \xNN into a byte. D is pushed as a real because 65535
// does not fit a signed 16-bit integer. After the call the four variables hold the registers that
// came back.
class MachineCode : public ServicesTest {
 protected:
  // Runs `code` with AX..DX = 1, 2, 3, 65535 in variables 0 to 3.
  void call(const std::string& code, uint16_t error = 0) {
    run(R"(
.var A 0
.var B 1
.var C 2
.var D 3
    push A, 1
    assignStatement
    push B, 2
    assignStatement
    push C, 3
    assignStatement
    push D, 65535.0
    assignStatement
    push ")" +
            code + R"(", A, B, C, D
    CALL_CODE
    END
)",
        error);
  }
};

TEST_F(MachineCode, LoneFarReturnKeepsTheInputs) {
  // DX returns as FFFFh and must be read as unsigned: 65535 stored as a real, not -1.
  call("\\xCB");
  EXPECT_EQ(number(0), 1);
  EXPECT_EQ(number(1), 2);
  EXPECT_EQ(number(2), 3);
  EXPECT_TRUE(isReal(3));
  EXPECT_EQ(number(3), 65535);
}

TEST_F(MachineCode, RegistersComeBack) {
  // mov ax,1234h; mov bx,ax; inc cx; inc dx; retf
  call("\\xB8\\x34\\x12\\x89\\xC3\\x41\\x42\\xCB");
  EXPECT_EQ(number(0), 0x1234);
  EXPECT_EQ(number(1), 0x1234);
  EXPECT_EQ(number(2), 4);
  EXPECT_EQ(number(3), 0) << "65535 + 1 wraps in the register";
}

TEST_F(MachineCode, SoftwareInterruptsReachDos) {
  // mov ah,2Ah; int 21h; mov ax,cx; retf: the year from DOS.
  call("\\xB4\\x2A\\xCD\\x21\\x89\\xC8\\xCB");
  EXPECT_EQ(number(0), machine.now().year);
}

// A vector holding guest code: entered by the code's INT, and by the machine
// through the code runner.
TEST_F(MachineCode, InterruptVectorsWithGuestCode) {
  const uint8_t handler[] = {0xB8, 0x77, 0x00, 0xCF};  // mov ax,77h; iret
  machine.memory().copyIn(Memory::linear(0x6000, 0), handler, sizeof handler);
  // The vector points at the bytes just copied to 6000:0000. The handler ends in iret, which also
  // takes off the flags that INT pushed, so the retf after the INT finds its own return address.
  machine.setVector(0x60, {0x6000, 0});
  call("\\xCD\\x60\\xCB");  // int 60h; retf
  EXPECT_EQ(number(0), 0x77);

  // Here no guest program is running, so the machine needs the runner to execute the handler, and
  // the caller must supply a stack for the interrupt frame. SP back at 0100h shows that the frame
  // was fully removed.
  machine.setCodeRunner(runInterruptCode);
  Registers r;
  r.ss = 0x7000;
  r.sp = 0x0100;
  machine.interrupt(0x60, r);
  EXPECT_EQ(r.ax, 0x77);
  EXPECT_EQ(r.sp, 0x0100);
}

TEST_F(MachineCode, PortsAndTheCodeSegment) {
  // mov dx,300h; mov al,41h; out dx,al; mov ax,cs; retf
  call("\\xBA\\x00\\x03\\xB0\\x41\\xEE\\x8C\\xC8\\xCB");
  EXPECT_EQ(machine.ports().lastWrite(0x300), 0x41);
  // CS minus the data segment, times 16, is the offset at which the code ran. It must fall inside
  // the variable area, because the code is executed from there.
  const uint32_t place = (static_cast<uint32_t>(number(0)) - k.dataSegment) * 16;
  EXPECT_GT(place, k.vars.areaBase);
  EXPECT_LT(place, k.vars.areaEnd());
}

TEST_F(MachineCode, RunawayFaultingAndStackBreakingCodeIsStopped) {
  // The jump to itself raises no fault, so only this limit ends it.
  k.services.codeInstructionBudget = 100000;
  // With AX = 1 on top of the stack, the second case's retf takes 1 as its offset and the real
  // return offset as its segment, and so leaves the code. The last two fault in the processor, on
  // a division by zero and an invalid opcode.
  for (const char* code : {"\\xEB\\xFE",            // jmp $
                           "\\x50\\xCB",            // push ax; retf
                           "\\x31\\xC9\\xF7\\xF1",  // xor cx,cx; div cx
                           "\\x0F\\x0B"}) {         // ud2
    SCOPED_TRACE(code);
    call(code, err::kInternalMemoryCorrupt);
  }
}

// Guest code behind INT 16h that reads its key with DOS function 1, which
// reads it through INT 16h again: each round nests another run. The nesting
// stops at a few levels and the CALL CODE that began it fails.
TEST_F(MachineCode, GuestCodeReenteringItselfThroughAServiceIsStopped) {
  const uint8_t handler[] = {0xB4, 0x01, 0xCD, 0x21, 0xCF};  // mov ah,1; int 21h; iret
  machine.memory().copyIn(Memory::linear(0x6000, 0), handler, sizeof handler);
  machine.setVector(0x16, {0x6000, 0});
  machine.setCodeRunner(runInterruptCode);
  call("\\xB4\\x01\\xCD\\x21\\xCB", err::kInternalMemoryCorrupt);  // mov ah,1; int 21h; retf
  // The machine runs guest code again afterwards.
  machine.setVector(0x16, {0x6000, 0x10});
  const uint8_t key[] = {0xB8, 0x41, 0x1E, 0x0C,
                         0x01, 0xCA, 0x02, 0x00};  // mov ax,1E41h; or al,1; retf 2
  machine.memory().copyIn(Memory::linear(0x6000, 0x10), key, sizeof key);
  call("\\xB4\\x01\\xCD\\x21\\xCB");
  EXPECT_EQ(static_cast<int>(number(0)) & 0xFF, 0x41);
}

// The budget covers the runs nested in a run: ten DOS key reads, each through
// INT 16h guest code of some 33 000 instructions, exceed 100 000 together.
TEST_F(MachineCode, NestedRunsShareTheInstructionBudget) {
  // mov cx,4000h; loop $; mov ax,1E41h; or al,1; retf 2 (a key waits: ZF clear)
  const uint8_t handler[] = {0xB9, 0x00, 0x40, 0xE2, 0xFE, 0xB8, 0x41,
                             0x1E, 0x0C, 0x01, 0xCA, 0x02, 0x00};
  machine.memory().copyIn(Memory::linear(0x6000, 0), handler, sizeof handler);
  machine.setVector(0x16, {0x6000, 0});
  machine.setCodeRunner(runInterruptCode);
  k.services.codeInstructionBudget = 100000;
  // mov bx,N; l: mov ah,1; int 21h; dec bx; jnz l; retf
  const std::string reads = "\\xBB\\x0A\\x00\\xB4\\x01\\xCD\\x21\\x4B\\x75\\xF9\\xCB";
  call(reads, err::kInternalMemoryCorrupt);
  k.services.codeInstructionBudget = 1000000;
  call(reads);
  EXPECT_EQ(static_cast<int>(number(0)) & 0xFF, 0x41);
}

TEST_F(MachineCode, PokeAndPeek) {
  // POKE keeps the low byte of its value, so 256 stores 0. The second peek reaches the byte
  // through another segment: 5001:0001 and 5000:0011 are both linear 50011h.
  run(R"(
.var P 0
.var Q 1
    push 0x5000, 0x10, 256
    POKE
    push 0x5000, 0x11, 65
    POKE
    push P, 0x5000, 0x10
    peekByte
    assignStatement
    push Q, 0x5001, 0x01
    peekByte
    assignStatement
    END
)");
  EXPECT_EQ(k.mem.read8(0x50010), 0);
  EXPECT_EQ(k.mem.read8(0x50011), 'A');
  EXPECT_EQ(number(0), 0);
  EXPECT_EQ(number(1), 65);
}

using Queries = ServicesTest;

TEST_F(Queries, VariableAddressGivesTheSlot) {
  run(R"(
.var V 0
.var ARR 5
.var X 10
.var Y 11
    push X
    pushVariable V
    variableAddress
    assignStatement
    push Y, 3
    pushElement ARR
    variableAddress
    assignStatement
    END
)");
  EXPECT_EQ(number(10), 912);
  // Slot 5 lies 10 bytes after slot 0, two bytes a slot. The subscript 3 adds nothing, since the
  // address is that of the array's slot and not of the element.
  EXPECT_EQ(number(11), 922);
  // A plain number has no slot, so it is refused.
  run("    push 4\n    variableAddress\n    END\n", err::kInvalidOperation);
}

TEST_F(Queries, MachineAndKernelState) {
  // The BIOS keeps its equipment word at 0x410. The value has its top bit set, so it must come
  // back as the real 33059 and not as a negative integer.
  machine.memory().write16(0x410, 0x8123);
  run(R"(
.var EQ 0
.var PORT 1
.var VERSION 2
.var FREE0 3
.var FREE1 4
.var FREE2 5
.var KEY0 6
.var KEY1 7
.var NOKEY 8
.var LEFT 9
.var WIDTH 10
.var BORDERSET 11
    push EQ
    equipmentWord
    assignStatement
    push VERSION
    kernelVersion
    assignStatement
    push FREE0, 0
    freeMemory
    assignStatement
    push FREE1, 1
    freeMemory
    assignStatement
    push FREE2, 2
    freeMemory
    assignStatement
    push KEY0, 0
    lastKey
    assignStatement
    push KEY1, 1
    lastKey
    assignStatement
    push NOKEY
    readKey
    assignStatement
    push LEFT, 1
    windowInfo
    assignStatement
    push WIDTH, 3
    windowInfo
    assignStatement
    push BORDERSET, 5
    windowInfo
    assignStatement
    END
)");
  EXPECT_TRUE(isReal(0));
  EXPECT_EQ(number(0), 0x8123);
  EXPECT_EQ(text(2), "3.01");
  EXPECT_GT(number(3), 0);
  EXPECT_EQ(number(4), k.config.programAreaSize - k.program.endOffset);
  EXPECT_EQ(number(5), k.screen.windowMemorySize);
  // With no key pressed, lastKey gives a single NUL character while readKey gives an empty text.
  EXPECT_EQ(text(6), std::string(1, '\0'));
  EXPECT_EQ(text(7), std::string(1, '\0'));
  EXPECT_EQ(text(8), "");
  EXPECT_EQ(number(9), k.screen.active.left);
  EXPECT_EQ(number(10), k.screen.active.width);
  EXPECT_EQ(text(11).size(), 7u);
}

TEST_F(Queries, ReadPortReadsTheMachinesPort) {
  machine.ports().out(0x3D9, 0x15);
  run("    push #1, 0x3D9\n    readPort\n    assignStatement\n    END\n");
  EXPECT_TRUE(isReal(1));
  // The expected value is read from the port rather than taken from the byte written, as reading a
  // port need not return what was last sent to it.
  EXPECT_EQ(number(1), machine.ports().in(0x3D9));
}

TEST_F(Queries, SelectorsOutOfRangeRaiseInvalidOperation) {
  // lastKey takes 0 and 1 and freeMemory 0 to 2, so 2, 3 and -1 lie just outside their ranges.
  for (const char* source : {"push 2\n    lastKey", "push 12\n    windowInfo",
                             "push 3\n    freeMemory", "push -1\n    freeMemory"}) {
    SCOPED_TRACE(source);
    run(std::string("    ") + source + "\n    END\n", err::kInvalidOperation);
  }
}

TEST_F(Queries, KeysAreReadAsKeyTexts) {
  // A stored key has its scan code in the high byte and its character in the low byte. F1 has
  // character 0, so it is read as two characters, NUL and the scan code 3Bh, which is ';'. Both
  // keys are queued beforehand, so waitKey finds one at once.
  ASSERT_TRUE(machine.bios().storeKey(0x1E61));  // a
  ASSERT_TRUE(machine.bios().storeKey(0x3B00));  // F1
  run(R"(
.var CHAR 0
.var EXT 1
    push CHAR
    readKey
    assignStatement
    push EXT
    waitKey
    assignStatement
    END
)");
  EXPECT_EQ(text(0), "a");
  EXPECT_EQ(text(1), std::string("\0;", 2));
}

}  // namespace
}  // namespace qv::test
