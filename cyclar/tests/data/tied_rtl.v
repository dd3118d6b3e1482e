// The tied netlist written as behavioural Verilog.
module tied(input clk, input [7:0] a, output [27:0] hi, output [3:0] top, output [39:0] all,
            output [11:0] mixed, output [7:0] q, output [7:0] sum, output [7:0] low);
    wire [39:0] v = {40{1'b1}};
    reg [7:0] qw = 0;
    always @(posedge clk)
        qw <= {4'b0, a[3:0]};
    assign sum = v[39:32] + {4'b0, a[5:2]};
    assign hi = v[36:9];
    assign top = v[36:33];
    assign all = v;
    assign mixed = {a[7:4], v[35:32], a[1:0], v[33:32]};
    assign q = qw;
    assign low = {4'b0, a[6:3]};
endmodule
