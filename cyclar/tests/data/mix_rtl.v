// The mix netlist written as behavioural Verilog.
module mix(input clk, input [7:0] a, input [7:0] b, input sel, output [7:0] y, output [3:0] z, output w,
           output [7:0] pass, output [7:0] nb);
    wire [8:0] full = {1'b0, a} + {1'b0, ~b} + 9'd1;
    wire [7:0] s = full[7:0];
    wire c = full[8];
    wire [7:0] r = sel ? s : {a[3:0], b[7:4]};
    reg [7:0] yq = 0;
    always @(posedge clk)
        yq <= r;
    assign y = yq;
    assign z = {s[7:6], |{yq[7:6], ~b[0]}, &{c, sel, a[0]}};
    assign w = c;
    assign pass = a;
    assign nb = ~b;
endmodule
