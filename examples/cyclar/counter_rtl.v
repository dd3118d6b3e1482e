// The bundled counter written as behavioural Verilog.
module counter(input clk, input ena, input load, input [7:0] d, output [7:0] q, output parity);
    reg [7:0] count = 0;
    always @(posedge clk)
        if (ena)
            count <= load ? d : count + 8'd1;
    assign q = count;
    assign parity = ^count;
endmodule
