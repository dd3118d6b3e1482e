// Behavioural models of the bundled name map's cells, so that Icarus
// Verilog runs a netlist itself: whatever a netlist's constants, slices and
// assignments mean, Verilog's reading of them is the reference. A register
// takes the bits its enable sets; the netlists run here connect the enable.
module fb_dff #(parameter width = 1) (input [width-1:0] d, input [width-1:0] ena, input clk,
                                      output reg [width-1:0] q);
    initial q = 0;
    always @(posedge clk)
        q <= (ena & d) | (~ena & q);
endmodule

module fb_add #(parameter width = 1) (input [width-1:0] a, input [width-1:0] b, input ci,
                                      output [width-1:0] s, output co);
    assign {co, s} = a + b + ci;
endmodule

module fb_mux2 #(parameter width = 1) (input [width-1:0] a, input [width-1:0] b, input s, output [width-1:0] y);
    assign y = s ? b : a;
endmodule

module fb_and #(parameter width = 1) (input [width-1:0] a, output y);
    assign y = &a;
endmodule

module fb_or #(parameter width = 1) (input [width-1:0] a, output y);
    assign y = |a;
endmodule

module fb_xor #(parameter width = 1) (input [width-1:0] a, output y);
    assign y = ^a;
endmodule
